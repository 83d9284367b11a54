/*
 * Checks that each debug or message pane shows the colours and font size of its own pane kind,
 * both on screen and in its stored colours. It also checks that the panes follow a later change.
 * `GiveEveryKindItsLook` writes a distinct look per kind into the settings, derived from the kind
 * and a round number. The tests open each pane and compare its `Colors()`, its font and a pixel
 * actually painted. The second test drives the display options dialog and a colour dialog through
 * `NextDialog` handlers, to see a chosen colour reach the open pane while the options dialog is
 * still running.
 */
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/widgets/text_widget.h"

namespace tsw {
namespace {

using testing::Ide;

// Yields null for a null frame or for a frame whose widget is not a text widget.
gui::cTextWidget *TextPaneOf(QMdiSubWindow *frame) {
  return frame ? dynamic_cast<gui::cTextWidget *>(frame->widget()) : nullptr;
}

// The colour the user sees in the pane's left margin.
uint32_t ShownBackground(gui::cTextWidget &pane) {
  // Grabs what the viewport actually painted and samples its bottom-left pixel, so a pane that
  // stores the right colours but paints old ones is caught.
  const QImage image = pane.viewport()->grab().toImage();
  const QColor margin = image.pixelColor(0, image.height() - 1);
  return Rgb(uint32_t(margin.red()), uint32_t(margin.green()), uint32_t(margin.blue()));
}

// Every window kind gets colours and a font size of its own, so that a pane
// showing another kind's shows the wrong ones; `round` makes them new.
struct KindLook {
  uint32_t foreground, background, selectionFg, selectionBg;
  int fontPixels;
};
KindLook LookOf(PaneKind kind, uint32_t round) {
  // The red channel differs per kind and round. For example, kind 2 in round 1 gives k = 33 and a
  // font of 11 + 2 + 3 = 16 pixels.
  const uint32_t k = uint32_t(kind) * 16 + round;
  return {Rgb(k, 0, 40), Rgb(k, 200, 60), Rgb(k, 80, 20), Rgb(k, 120, 240), int(11 + uint32_t(kind) + round * 3)};
}
// Stores every look as a negative font height, which is read back as that many pixels.
void GiveEveryKindItsLook(Settings &settings, uint32_t round) {
  for (size_t i = 0; i < kPaneKindCount; ++i) {
    const KindLook look = LookOf(PaneKind(i), round);
    PaneSettings &own = settings.Pane(PaneKind(i));
    own.Color(ColorRole::kForeground) = {0, look.foreground};
    own.Color(ColorRole::kBackground) = {0, look.background};
    own.Color(ColorRole::kSelectionFg) = {0, look.selectionFg};
    own.Color(ColorRole::kSelectionBg) = {0, look.selectionBg};
    own.font.height = -look.fontPixels;
  }
}

TEST_F(Ide, EveryPaneShowsItsOwnKindsFontAndColoursAndFollowsTheirChanges) {
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    GiveEveryKindItsLook(app.AppSettings(), 0);
    struct Case {
      const char *name;
      PaneKind kind;
      std::function<QMdiSubWindow *()> open;
      // The terminal's screen was cleared in the colours of its time, and
      // what stands on it keeps them.
      bool screenKeepsItsColours = false;
    };
    // The stdio case is the only one whose painted background keeps the old colours after a
    // change.
    const Case cases[] = {
        {"messages", PaneKind::kMessage, [&] { return area.ShowMessageWindow(); }},
        {"watch", PaneKind::kWatch, [&] { return area.ShowPane(DebugPane::Watch); }},
        {"stdio", PaneKind::kStdio, [&] { return area.ShowPane(DebugPane::Stdio); }, true},
        {"assembly", PaneKind::kAssembly, [&] { return area.ShowPane(DebugPane::Assembly); }},
        {"registers", PaneKind::kRegister, [&] { return area.ShowPane(DebugPane::Register); }},
        {"stack", PaneKind::kStack, [&] { return area.ShowPane(DebugPane::Stack); }},
        {"dump", PaneKind::kDump, [&] { return area.ShowPane(DebugPane::Dump); }},
    };
    auto expectLook = [](gui::cTextWidget &pane, const KindLook &look) {
      const gui::PaneColors &colors = pane.Colors();
      EXPECT_EQ(colors.foreground, look.foreground);
      EXPECT_EQ(colors.background, look.background);
      EXPECT_EQ(colors.selectionFg, look.selectionFg);
      EXPECT_EQ(colors.selectionBg, look.selectionBg);
      EXPECT_EQ(pane.PaneFont().pixelSize(), look.fontPixels);
    };
    // First pass: each pane, once opened, shows its own kind's round-0 look, both stored and
    // painted.
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      gui::cTextWidget *pane = TextPaneOf(c.open());
      ASSERT_NE(pane, nullptr);
      expectLook(*pane, LookOf(c.kind, 0));
      EXPECT_EQ(ShownBackground(*pane), LookOf(c.kind, 0).background);
    }

    // What the display options dialog does after each choice.
    GiveEveryKindItsLook(app.AppSettings(), 1);
    // Nothing reaches the open panes until this notification is sent.
    area.NotifyDisplayOptionsChanged();
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      // Opening again returns a pane whose round-1 look the test checks.
      gui::cTextWidget *pane = TextPaneOf(c.open());
      ASSERT_NE(pane, nullptr);
      expectLook(*pane, LookOf(c.kind, 1));
      // Stdio's stored colours move to round 1, but its painted background stays at round 0.
      EXPECT_EQ(ShownBackground(*pane), LookOf(c.kind, c.screenKeepsItsColours ? 0 : 1).background);
    }
  });
}

// The user picks the register window's background in the display options
// dialog: the open register pane shows it while the dialog is still up.
TEST_F(Ide, AColourChosenInTheDisplayOptionsDialogReachesTheOpenPaneAtOnce) {
  constexpr uint32_t kChosen = Rgb(10, 150, 90);
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    // The stack pane is opened as well, to show that a change to one kind leaves the others alone.
    gui::cTextWidget *registers = TextPaneOf(area.ShowPane(DebugPane::Register));
    gui::cTextWidget *stack = TextPaneOf(area.ShowPane(DebugPane::Stack));
    ASSERT_TRUE(registers && stack);
    const uint32_t stackBefore = stack->Colors().background;
    std::optional<uint32_t> shownWhileUp;
    // Runs inside the modal options dialog that the trigger below opens. The dialog's lists and
    // button are found by their control ids.
    testing::NextDialog options([&](QDialog &dialog) {
      auto *kinds = Control<QListWidget>(dialog, 101);
      auto *items = Control<QListWidget>(dialog, 102);
      auto *ok = Control<QPushButton>(dialog, 1);
      ASSERT_TRUE(kinds && items && ok);
      const QList<QListWidgetItem *> found = kinds->findItems("Register", Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      kinds->setCurrentItem(found.front());
      const QList<QListWidgetItem *> item = items->findItems("Background Color", Qt::MatchExactly);
      ASSERT_EQ(item.size(), 1);
      items->setCurrentItem(item.front());
      // Registered before the click, so the colour dialog that the click opens is answered with
      // the chosen colour.
      testing::NextDialog picker([&](QDialog &shown) {
        auto *colors = qobject_cast<QColorDialog *>(&shown);
        ASSERT_NE(colors, nullptr);
        colors->setCurrentColor(QColor(10, 150, 90));
        colors->accept();
      });
      ok->click();
      EXPECT_TRUE(picker.shown);
      // Sampled while the options dialog is still open, so it shows that the change reaches the
      // pane at once rather than on close.
      shownWhileUp = ShownBackground(*registers);
    });
    app.MainFrame()->Action(cmd::kDisplayOptions)->trigger();
    ASSERT_TRUE(options.shown);
    EXPECT_EQ(shownWhileUp, kChosen);
    EXPECT_EQ(registers->Colors().background, kChosen);
    // The stack pane's background must not take the register kind's new colour.
    EXPECT_EQ(stack->Colors().background, stackBefore) << "another kind keeps its own";
  });
}

} // namespace
} // namespace tsw
