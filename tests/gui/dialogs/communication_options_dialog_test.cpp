/*
 * Tests the communication options dialog of the English language module the way a user works it.
 * Each test posts the user's actions with WhenTheDialogIsUp and then runs RunTargetOptionsDialog
 * on the fixture's settings and services. It then checks the returned result, what ended up in
 * settings.comm, and which boxes the recording notifier caught. The services replace the
 * link-choice callback, board discovery and the serial device list, so each test decides what the
 * dialog finds. The last test instead searches for a simulated board process over UDP on the
 * loopback network.
 */
#include "gui/dialogs/communication_options_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compcore/link/linkhost.h"
#include "compcore/link/tcs/discovery.h"
#include "gui/dialog_fixture.h"
#include "gui/dialogs/discovery_dialog.h"
#include "gui/shell/link_host.h"
#include "gui/shell/settings.h"
#include "link/udp_port.h"
#include "platform/notify.h"
#include "simboard/simboard_process.h"

namespace tsw::testing {
namespace {

class TargetOptionsDialog : public EnglishDialogSuite {
protected:
  void SetUp() override {
    plat::SetNotifier(&notifier);
    Reset();
  }
  void TearDown() override { plat::SetNotifier(nullptr); }
  // Restores one known setup: serial port 2 at 57600, half duplex with safety, and network values
  // the tests compare against later (port 4244). Loops call it per case, so every case starts from
  // these values with no boxes recorded.
  void Reset() {
    notifier.boxes.clear();
    CommunicationSettings &c = settings.comm;
    c.port = 2;
    c.baudRate = 57600;
    c.stopBits = 0;
    c.fullDuplex = 0;
    c.safety = 1;
    c.useTcp = false;
    c.enableTcp = true;
    c.netAddressText = "10.0.0.5";
    c.netAddress = 0;
    c.controllerName = "bench";
    c.tcpPort = 4244;
    services.linkChosen = [this] { ++linkChoices; };
    // Discovery answers with whatever `found` holds; when it is empty the user chose no board.
    services.discover = [this](QWidget *) { return found; };
    // Three devices; the stored port number counts into this list from 1, so port 2 shows as
    // "/dev/ttyUSB0".
    services.serialDevices = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"}; };
  }
  // The actions are posted before the modal run because the timer fires only inside the dialog's
  // event loop. The result is true when Ok stored the values.
  bool Run(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    return RunTargetOptionsDialog(*module_, nullptr, settings.comm, services);
  }
  // Controls 1 and 2 are the dialog's Ok and Cancel buttons.
  static void Ok(QDialog &d) { Get<QPushButton>(d, 1)->click(); }
  static void Cancel(QDialog &d) { Get<QPushButton>(d, 2)->click(); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text);
    return texts;
  }

  plat::RecordingNotifier notifier;
  Settings settings{"test", "/prog/"};
  TargetOptionsServices services;
  // What the stubbed discovery returns to the dialog.
  std::optional<DiscoveryRow> found;
  int linkChoices = 0;
};

TEST_F(TargetOptionsDialog, TheControlsShowTheSerialLinkAndOkStoresTheUsersLine) {
  // The same changes go into both runs, so the two runs differ only in the button pressed.
  auto change = [](QDialog &d) {
    EXPECT_EQ(Get<QComboBox>(d, 101)->currentText(), "/dev/ttyUSB0") << "port 2 is the second device";
    EXPECT_EQ(Get<QComboBox>(d, 102)->currentText(), "57600");
    EXPECT_EQ(Get<QComboBox>(d, 103)->currentText(), "1");
    EXPECT_TRUE(Get<QRadioButton>(d, 105)->isChecked()) << "half duplex with safety";
    EXPECT_TRUE(Get<QRadioButton>(d, 109)->isChecked());
    EXPECT_FALSE(FindControl(d, 110)->isEnabled()) << "the network controls wait for the network link";
    EXPECT_TRUE(FindControl(d, 101)->isEnabled());
    Get<QComboBox>(d, 101)->setCurrentText("/dev/ttyACM0");
    Get<QComboBox>(d, 102)->setCurrentText("115200");
    Get<QComboBox>(d, 103)->setCurrentText("2");
    Get<QRadioButton>(d, 104)->setChecked(true);
    Get<QLineEdit>(d, 110)->setText("999.999.999.9999");
  };
  EXPECT_FALSE(Run([&](QDialog &d) {
    change(d);
    Cancel(d);
  }));
  // A cancelled dialog stores nothing: the port and rate are still the ones Reset set.
  EXPECT_EQ(settings.comm.port, 2);
  EXPECT_EQ(settings.comm.baudRate, 57600u);
  EXPECT_TRUE(Run([&](QDialog &d) {
    change(d);
    Ok(d);
  }));
  const CommunicationSettings &c = settings.comm;
  // "/dev/ttyACM0" is the third listed device, so it is stored as port 3 with no path of its own.
  EXPECT_EQ(c.port, 3);
  EXPECT_EQ(c.portDevice, "");
  EXPECT_EQ(c.baudRate, 115200u);
  EXPECT_EQ(c.stopBits, 2);
  EXPECT_EQ(c.fullDuplex, 1);
  EXPECT_EQ(c.safety, 0);
  EXPECT_FALSE(c.useTcp);
  EXPECT_EQ(c.netAddressText, "999.999.999.999") << "kept unchecked while the serial link is chosen, cut to 15";
  EXPECT_TRUE(notifier.boxes.empty());
  EXPECT_GE(linkChoices, 1) << "the link's choice is told on opening";
}

// The list offers the devices that are there; a stored port past them (an
// adapter unplugged) shows its path in the box and stays the choice.
TEST_F(TargetOptionsDialog, OnlyTheDevicesThereAreListedAPortPastThemStaysAndATypedPathIsThePort) {
  // Port 5 lies past the three listed devices.
  settings.comm.port = 5;
  std::vector<std::string> listed;
  std::string shown;
  EXPECT_TRUE(Run([&](QDialog &d) {
    auto *ports = Get<QComboBox>(d, 101);
    for (int i = 0; i < ports->count(); ++i)
      listed.push_back(ports->itemText(i).toStdString());
    shown = ports->currentText().toStdString();
    Ok(d);
  }));
  EXPECT_EQ(listed, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"}));
  EXPECT_EQ(shown, "/dev/ttyS4");
  EXPECT_EQ(settings.comm.port, 5);
  EXPECT_EQ(settings.comm.portDevice, "") << "still the fifth device, not a path of its own";
  EXPECT_TRUE(Run([&](QDialog &d) {
    // A typed path that is not in the list becomes the port's own device path.
    Get<QComboBox>(d, 101)->setEditText("/dev/pts/7");
    Ok(d);
  }));
  EXPECT_EQ(settings.comm.portDevice, "/dev/pts/7");
  EXPECT_EQ(settings.comm.port, 5) << "the number is kept for when the path goes";
  EXPECT_TRUE(Run([&](QDialog &d) {
    EXPECT_EQ(Get<QComboBox>(d, 101)->currentText(), "/dev/pts/7");
    // Choosing the first listed entry clears the path and stores port 1.
    Get<QComboBox>(d, 101)->setCurrentIndex(0);
    Ok(d);
  }));
  EXPECT_EQ(settings.comm.portDevice, "");
  EXPECT_EQ(settings.comm.port, 1);
}

TEST_F(TargetOptionsDialog, ValuesOutsideTheListsOpenOnTheFirstEntry) {
  // A rate of 1000 is not in the rate list, so the list opens on 110. Full duplex 0 with safety 0
  // opens on the radio button 106.
  settings.comm.baudRate = 1000;
  settings.comm.fullDuplex = 0;
  settings.comm.safety = 0;
  Run([](QDialog &d) {
    EXPECT_EQ(Get<QComboBox>(d, 102)->currentText(), "110");
    EXPECT_TRUE(Get<QRadioButton>(d, 106)->isChecked());
    Cancel(d);
  });
}

TEST_F(TargetOptionsDialog, TheNetworkLinkTakesOnlyAnAddressThatParses) {
  struct Case {
    const char *address;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"192.168.1.20", {}},
      {"192.168.1.256", {"Invalid Address"}},
      {"", {"Invalid Address", "Address cannot be blank"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    Reset();
    bool openAfterOk = false;
    const bool stored = Run([&](QDialog &d) {
      Get<QRadioButton>(d, 108)->setChecked(true);
      EXPECT_TRUE(FindControl(d, 110)->isEnabled());
      EXPECT_FALSE(FindControl(d, 101)->isEnabled()) << "the serial controls wait for the serial link";
      Get<QLineEdit>(d, 110)->setText(c.address);
      Get<QLineEdit>(d, 121)->setText("4300");
      Ok(d);
      // A refused address keeps the dialog open; the test records that and cancels, so Run can
      // return.
      openAfterOk = d.isVisible();
      if (openAfterOk)
        Cancel(d);
    });
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(stored, c.boxes.empty());
    EXPECT_EQ(openAfterOk, !c.boxes.empty());
    EXPECT_EQ(settings.comm.useTcp, c.boxes.empty());
    // The typed TCP port 4300 is stored only when the whole Ok succeeds; otherwise Reset's 4244
    // remains.
    EXPECT_EQ(settings.comm.tcpPort, c.boxes.empty() ? 4300 : 4244);
    if (c.boxes.empty()) {
      EXPECT_EQ(settings.comm.netAddressText, c.address);
      EXPECT_EQ(settings.comm.netAddress, 0x1401A8C0u) << "network byte order";
    }
  }
}

TEST_F(TargetOptionsDialog, WithoutTheNetworkLinkOnlyTheSerialOneIsOfferedAndTheNetworkValuesStay) {
  // With the network link disabled, even a stored choice of it is dropped on Ok. The network
  // values themselves are kept.
  settings.comm.enableTcp = false;
  settings.comm.useTcp = true;
  EXPECT_TRUE(Run([](QDialog &d) {
    for (uint32_t id : {108u, 109u, 110u, 115u, 121u, 126u})
      EXPECT_TRUE(FindControl(d, id)->isHidden()) << id;
    EXPECT_FALSE(FindControl(d, 101)->isHidden());
    EXPECT_TRUE(FindControl(d, 101)->isEnabled());
    EXPECT_LT(FindControl(d, 1)->geometry().bottom(), d.height()) << "the buttons inside the shortened dialog";
    EXPECT_LT(FindControl(d, 1)->y(), 400) << "moved up into the room the network controls left";
    Ok(d);
  }));
  EXPECT_FALSE(settings.comm.useTcp);
  EXPECT_EQ(settings.comm.netAddressText, "10.0.0.5");
  EXPECT_EQ(settings.comm.controllerName, "bench");
  EXPECT_EQ(settings.comm.tcpPort, 4244);
}

TEST_F(TargetOptionsDialog, ABoardChosenInTheDiscoveryFillsTheNetworkFields) {
  // The same steps run once with no board found and once with a board chosen.
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    Reset();
    if (chosen)
      found = DiscoveryRow{"lab board", "192.168.7.9", "4250", "idle", "00:90:c2:00:00:01"};
    else
      found.reset();
    Run([](QDialog &d) {
      Get<QRadioButton>(d, 108)->setChecked(true);
      // Control 126 is the discover button.
      Get<QPushButton>(d, 126)->click();
      Ok(d);
    });
    EXPECT_EQ(settings.comm.netAddressText, chosen ? "192.168.7.9" : "10.0.0.5");
    EXPECT_EQ(settings.comm.controllerName, chosen ? "lab board" : "bench");
    EXPECT_EQ(settings.comm.tcpPort, chosen ? 4250 : 4244);
  }
}

// Discover as the user meets it with the simulated board running on the
// same machine: the board answers the IDE's broadcast (on the loopback
// network's broadcast address, which every machine has) as a board on the
// network does, and the row chosen fills the network fields.
TEST_F(TargetOptionsDialog, DiscoverFindsTheSimulatedBoardOnThisMachine) {
  // Two UDP ports whose numbers are handed to the simulated board as its discovery request and
  // reply ports.
  UdpPort request, reply;
  request.Release();
  reply.Release();
  SimulatedBoardProcess board("sim",
                              {"--discovery-ports", std::to_string(request.port) + "," + std::to_string(reply.port)});
  ASSERT_NE(board.Port(), 0) << "the simulated board did not start";
  // The IDE's broadcast is aimed at the loopback broadcast address and the same two ports.
  CurrentDiscoveryConfig = {"127.255.255.255", request.port, reply.port};
  ShellLinkHost linkHost(settings, "/progs/");
  SetLinkHost(&linkHost);
  // With no stub, the dialog opens its own discovery dialog, which the timer below works.
  services.discover = nullptr;
  // The board's row is chosen once it is listed; a search that finds
  // nothing is given up.
  constexpr int kTicksToGiveUp = 500;
  int ticks = 0;
  QTimer choose;
  // Every 10 ms the timer picks the first listed row. After 500 ticks with no row (about five
  // seconds) it rejects the discovery dialog.
  QObject::connect(&choose, &QTimer::timeout, [&] {
    cDiscovery *open = cDiscovery::Open();
    if (!open)
      return;
    if (open->List()->topLevelItemCount() > 0) {
      open->List()->setCurrentItem(open->List()->topLevelItem(0));
      open->SelectButton()->click();
    } else if (++ticks == kTicksToGiveUp) {
      open->Dialog()->reject();
    }
  });
  choose.start(10);
  Run([](QDialog &d) {
    Get<QRadioButton>(d, 108)->setChecked(true);
    Get<QPushButton>(d, 126)->click();
    Ok(d);
  });
  choose.stop();
  SetLinkHost(nullptr);
  CurrentDiscoveryConfig = DiscoveryConfig{};
  // Reaching the tick limit means no row was ever listed.
  EXPECT_LT(ticks, kTicksToGiveUp) << "the board did not answer";
  EXPECT_EQ(settings.comm.netAddressText, "127.0.0.1");
  EXPECT_EQ(settings.comm.tcpPort, board.Port());
  EXPECT_EQ(settings.comm.controllerName, "simulated board");
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

} // namespace
} // namespace tsw::testing
