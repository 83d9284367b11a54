#include "gui/dialogs/communication_options_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xerr.h"
#include "gui/dialogs/discovery_dialog.h"
#include "gui/dialogs/number_field.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "platform/number_text.h"
#include "platform/serialport.h"
#include "platform/socket.h"

namespace tsw {
namespace {

constexpr const char *kTargetOptionsTemplate = "DIALOG_COMMOPT";
constexpr uint32_t kPortId = 101, kBaudId = 102, kStopBitsId = 103;
constexpr uint32_t kFullDuplexId = 104, kHalfSafeId = 105, kHalfId = 106;
constexpr uint32_t kTcpId = 108, kSerialId = 109;
constexpr uint32_t kAddressId = 110, kControlPortId = 121, kNameId = 115, kDiscoverId = 126;

constexpr uint32_t kSerialControls[] = {101, 102, 103, 104, 105, 106, 107, 111, 113, 114};
constexpr uint32_t kTcpControls[] = {110, 112, 115, 117, 121, 124, 126};
// Without the network link these go, and the serial link is the only one.
constexpr uint32_t kNetworkOnlyControls[] = {119, 108, 126, 112, 110, 115, 121, 117, 124, 109};

constexpr int kAddressLength = 15;
constexpr size_t kNameLength = 254;
constexpr int kControlPortTextLength = 31;
constexpr int kDevicePathColumns = 16;
// What the address parser answers for a text it refuses.
constexpr uint32_t kRefusedAddress = 0xFFFFFFFFu;

struct Choice {
  const char *text;
  uint32_t value;
};
constexpr Choice kBauds[] = {
    {"110", 110},     {"150", 150},     {"300", 300},       {"600", 600},       {"1200", 1200},     {"2400", 2400},
    {"4800", 4800},   {"9600", 9600},   {"12800", 12800},   {"14400", 14400},   {"19200", 19200},   {"28800", 28800},
    {"38400", 38400}, {"57600", 57600}, {"115200", 115200}, {"128000", 128000}, {"230400", 230400}, {"256000", 256000}};
constexpr Choice kStopBits[] = {{"1", 0}, {"2", 2}};

// Fills the combo box and selects the value's entry, the first when none
// has it.
template <size_t N> void FillChoices(QComboBox &box, const Choice (&choices)[N], uint32_t value) {
  box.setEditable(false);
  box.clear();
  int selected = 0;
  for (size_t i = 0; i < N; ++i) {
    box.addItem(choices[i].text, QVariant::fromValue(choices[i].value));
    if (choices[i].value == value)
      selected = int(i);
  }
  box.setCurrentIndex(selected);
}

uint32_t Chosen(const QComboBox &box) { return box.currentData().toUInt(); }

// Port n is the n-th of the machine's serial devices, each listed by its
// path. A stored port that no device has now (an adapter unplugged) shows
// its path in the box without being offered. The box takes a typed path as
// well (a pseudo-terminal, say).
void FillPorts(QComboBox &box, const std::vector<std::string> &devices, const CommunicationSettings &comm) {
  box.clear();
  MakeEditableList(box);
  // Room for a device's whole path.
  box.setMinimumContentsLength(kDevicePathColumns);
  box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box.setInsertPolicy(QComboBox::NoInsert);
  for (size_t n = 1; n <= devices.size(); ++n)
    box.addItem(QString::fromStdString(devices[n - 1]), QVariant::fromValue(n));
  if (!comm.portDevice.empty())
    box.setEditText(QString::fromStdString(comm.portDevice));
  else if (comm.port >= 1 && comm.port <= devices.size())
    box.setCurrentIndex(int(comm.port) - 1);
  else
    box.setEditText(QString::fromStdString(plat::SerialDevicePath("", comm.port, devices)));
}

// The chosen port: a listed device keeps its number, the stored port left
// as it was stays, any other text is a path of its own.
void TakePort(const QComboBox &box, const std::vector<std::string> &devices, CommunicationSettings &comm) {
  const QString text = box.currentText().trimmed();
  const int listed = box.findText(text);
  if (listed >= 0) {
    comm.port = uint16_t(box.itemData(listed).toUInt());
    comm.portDevice.clear();
  } else if (comm.portDevice.empty() && text.toStdString() == plat::SerialDevicePath("", comm.port, devices)) {
    return;
  } else if (!text.isEmpty()) {
    comm.portDevice = text.toStdString();
  }
}

void AddressError(const char *text) {
  plat::Notifier().MessageBox("Address Error", text, plat::Buttons::Ok, plat::Icon::Error);
}

std::optional<DiscoveryRow> DiscoverOnNetwork(const LanguageModule &module, QWidget *parent) {
  cDiscovery discovery(module, parent);
  try {
    return discovery.Run();
  } catch (const xErr &error) {
    error.Report();
    return std::nullopt;
  }
}

} // namespace

bool RunTargetOptionsDialog(const LanguageModule &module, QWidget *parent, CommunicationSettings &comm,
                            const TargetOptionsServices &services) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kTargetOptionsTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return false;
  QDialog &d = *dialog;
  auto *port = Control<QComboBox>(d, kPortId);
  auto *baud = Control<QComboBox>(d, kBaudId);
  auto *stopBits = Control<QComboBox>(d, kStopBitsId);
  auto *full = Control<QRadioButton>(d, kFullDuplexId);
  auto *halfSafe = Control<QRadioButton>(d, kHalfSafeId);
  auto *half = Control<QRadioButton>(d, kHalfId);
  auto *tcp = Control<QRadioButton>(d, kTcpId);
  auto *serial = Control<QRadioButton>(d, kSerialId);
  auto *address = Control<QLineEdit>(d, kAddressId);
  auto *controlPort = Control<QLineEdit>(d, kControlPortId);
  auto *name = Control<QLineEdit>(d, kNameId);
  if (!port || !baud || !stopBits || !full || !halfSafe || !half || !tcp || !serial || !address || !controlPort ||
      !name)
    return false;
  // The duplex modes and the two links are a choice each, whatever the
  // template put next to them.
  auto *duplexGroup = new QButtonGroup(&d);
  for (QRadioButton *b : {full, halfSafe, half})
    duplexGroup->addButton(b);
  auto *linkGroup = new QButtonGroup(&d);
  for (QRadioButton *b : {tcp, serial})
    linkGroup->addButton(b);

  if (comm.fullDuplex == 0)
    (comm.safety == 0 ? half : halfSafe)->setChecked(true);
  else
    full->setChecked(true);
  const std::vector<std::string> devices = services.serialDevices ? services.serialDevices() : plat::SerialDevices();
  FillPorts(*port, devices, comm);
  FillChoices(*baud, kBauds, comm.baudRate);
  FillChoices(*stopBits, kStopBits, comm.stopBits);

  auto enableFor = [&d](bool overTcp) {
    for (uint32_t id : kTcpControls)
      if (QWidget *w = FindControl(d, id))
        w->setEnabled(overTcp);
    for (uint32_t id : kSerialControls)
      if (QWidget *w = FindControl(d, id))
        w->setEnabled(!overTcp);
  };
  // Filled even while hidden, so that OK keeps the network values.
  address->setMaxLength(kAddressLength + 1);
  address->setText(QString::fromStdString(comm.netAddressText));
  controlPort->setMaxLength(kControlPortTextLength);
  controlPort->setText(QString::number(comm.tcpPort));
  name->setText(QString::fromStdString(comm.controllerName));
  if (!comm.enableTcp) {
    serial->setChecked(true);
    for (uint32_t id : kNetworkOnlyControls)
      if (QWidget *w = FindControl(d, id))
        w->hide();
    // The dialog closes up over the room they took.
    if (d.layout())
      d.layout()->activate();
    d.adjustSize();
  } else {
    (comm.useTcp ? tcp : serial)->setChecked(true);
  }
  auto linkChanged = [&] {
    enableFor(tcp->isChecked());
    if (services.linkChosen)
      services.linkChosen();
  };
  linkChanged();
  QObject::connect(tcp, &QRadioButton::toggled, &d, linkChanged);

  if (auto *discover = Control<QPushButton>(d, kDiscoverId))
    QObject::connect(discover, &QPushButton::clicked, &d, [&] {
      const std::optional<DiscoveryRow> board =
          services.discover ? services.discover(&d) : DiscoverOnNetwork(module, &d);
      if (board) {
        address->setText(QString::fromStdString(board->address));
        name->setText(QString::fromStdString(board->name));
        controlPort->setText(QString::fromStdString(board->port));
      }
      d.activateWindow();
    });

  const bool accepted = ExecTemplateDialog(d, [&] {
    if (tcp->isChecked()) {
      const std::string text = address->text().toStdString().substr(0, kAddressLength);
      bool refused = false;
      if (plat::ParseIPv4(text) == kRefusedAddress) {
        AddressError("Invalid Address");
        refused = true;
      }
      if (text.empty()) {
        AddressError("Address cannot be blank");
        refused = true;
      }
      if (refused) {
        address->setFocus();
        return;
      }
      if (ReadNumberField(*controlPort, "Control port", 1, UINT16_MAX, false).refused)
        return;
    }
    d.accept();
  }, {kTargetOptionsHelpContext});
  if (!accepted)
    return false;

  TakePort(*port, devices, comm);
  comm.baudRate = Chosen(*baud);
  comm.stopBits = uint16_t(Chosen(*stopBits));
  comm.fullDuplex = full->isChecked() ? 1 : 0;
  comm.safety = halfSafe->isChecked() ? 1 : 0;
  comm.useTcp = tcp->isChecked();
  comm.netAddressText = address->text().toStdString().substr(0, kAddressLength);
  comm.netAddress = plat::ParseIPv4(comm.netAddressText);
  comm.controllerName = name->text().toStdString().substr(0, kNameLength);
  // Not used while the serial link is chosen: kept unless it is a port.
  if (std::optional<int64_t> tcpPort = plat::ParseWholeNumber(controlPort->text().toStdString(), 1, UINT16_MAX))
    comm.tcpPort = uint16_t(*tcpPort);
  return true;
}

} // namespace tsw
