/*
 * Loads the English language module once for the whole suite and checks its resources against
 * tables kept in the program. Each dialog template must build the listed controls with the
 * expected Qt classes, show them apart with no stray ampersands, and leave no widget behind once
 * deleted. The two menus must offer each catalogue command exactly once. Accelerator keys must
 * parse to single, distinct keys bound to catalogue commands, and every toolbar command must have
 * a hint. The last test feeds the loaded menus and accelerators through the builders into a
 * QMainWindow and fires one shortcut.
 */
#include "gui/shell/resource_builder.h"

#include "foundation/langmodule.h"
#include "foundation/rescatalog.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>

#include "support/buildbin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tsw {
namespace {

using tsw::testing::BuildBin;

// Suite-wide fixture: the QApplication and the module live from the first test to the last, and
// TearDownTestSuite deletes them, the module first.
class EnglishResources : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    std::string error;
    // Load returns an owning pointer, and release hands that ownership to the static that
    // TearDownTestSuite deletes; a missing module stops set-up with the loader's error text.
    module_ = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error).release();
    ASSERT_NE(module_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete module_;
    delete app_;
  }
  static const LanguageModule &Module() { return *module_; }

  // Uses EXPECT rather than ASSERT because ASSERT works only in functions returning void; on
  // failure an empty MenuResource comes back, so the caller goes on and fails its own checks.
  static MenuResource Menu(const char *name) {
    std::string error;
    std::optional<MenuResource> menu = LoadMenuResource(Module(), name, &error);
    EXPECT_TRUE(menu) << error;
    return menu.value_or(MenuResource{});
  }

private:
  static QApplication *app_;
  static LanguageModule *module_;
};
QApplication *EnglishResources::app_ = nullptr;
LanguageModule *EnglishResources::module_ = nullptr;

// Gives the Qt class each control kind must be built as; an unlisted kind gives "", which matches
// no class name, so the comparison fails.
const char *QtClassOf(ControlKind kind) {
  switch (kind) {
  case ControlKind::kButton: return "QPushButton";
  case ControlKind::kCheckBox: return "QCheckBox";
  case ControlKind::kRadioButton: return "QRadioButton";
  case ControlKind::kEdit: return "QLineEdit";
  case ControlKind::kMultiLineEdit: return "QPlainTextEdit";
  case ControlKind::kComboBox: return "QComboBox";
  case ControlKind::kListBox: return "QListWidget";
  case ControlKind::kStatic: return "QLabel";
  case ControlKind::kGroupBox: return "QGroupBox";
  case ControlKind::kScrollBar: return "QScrollBar";
  case ControlKind::kListView: return "QTreeWidget";
  }
  return "";
}

TEST_F(EnglishResources, EveryTemplateLoadsWithItsControls) {
  std::vector<std::string> names = Module().ResourceNames();
  // Each signature must name a resource of the module, build into a widget with a title, and list
  // every control id once; each id must resolve through FindControl to a widget whose most-derived
  // class is the one expected.
  for (const TemplateSignature &signature : kTemplateSignatures) {
    EXPECT_NE(std::find(names.begin(), names.end(), signature.name), names.end()) << signature.name;
    std::string error;
    std::unique_ptr<QWidget> dialog = LoadDialogTemplate(Module(), signature.name, nullptr, &error);
    ASSERT_NE(dialog, nullptr) << error;
    EXPECT_FALSE(dialog->windowTitle().isEmpty()) << signature.name;
    std::set<uint32_t> seen;
    for (const ControlSignature &control : signature.controls) {
      EXPECT_TRUE(seen.insert(control.id).second) << signature.name << " lists " << control.id << " twice";
      QWidget *widget = FindControl(*dialog, control.id);
      ASSERT_NE(widget, nullptr) << signature.name << " has no control " << control.id;
      EXPECT_STREQ(widget->metaObject()->className(), QtClassOf(control.kind))
          << signature.name << " control " << control.id;
    }
  }
  // Over a parent a dialog is still a window of its own.
  QWidget owner;
  // With a parent the dialog must still be a top-level window, while parentWidget reports the
  // owner; no error text is asked for here.
  std::unique_ptr<QWidget> owned = LoadDialogTemplate(Module(), "DIALOG_EDOPT", &owner, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_TRUE(owned->isWindow());
  EXPECT_EQ(owned->parentWidget(), &owner);
  // The program's own empty dialog is not the module's.
  EXPECT_EQ(Module().Resource("DIALOG_EMPTY"), std::nullopt);
  std::string error;
  EXPECT_EQ(LoadDialogTemplate(Module(), "DIALOG_NONE", nullptr, &error), nullptr);
  // For an unknown name LoadDialogTemplate returns null and its error text names the template.
  EXPECT_NE(error.find("DIALOG_NONE"), std::string::npos);
}

// Every template as the user sees it: each label's '&' is the mnemonic of
// a control, no control lies over another or outside the dialog, the dialog
// fits a small screen, and nothing of it stays behind once it is gone.
TEST_F(EnglishResources, EveryTemplateShowsMnemonicsAndItsControlsApartAndLeavesNothingBehind) {
  // Ceiling for the dialog's height only; its width is not checked.
  constexpr int kSmallScreenHeight = 720;
  QWidget owner;
  owner.resize(640, 480);
  owner.show();
  // Top-level windows are counted with the owner already shown, so any window a dialog leaves
  // behind raises the count.
  const QWidgetList windowsBefore = QApplication::topLevelWidgets();
  for (const TemplateSignature &signature : kTemplateSignatures) {
    SCOPED_TRACE(signature.name);
    std::unique_ptr<QWidget> made = LoadDialogTemplate(Module(), signature.name, &owner, nullptr);
    ASSERT_NE(made, nullptr);
    made->show();
    // Processing events lets the show and the layout settle before any geometry is read.
    QApplication::processEvents();
    std::vector<QWidget *> shown;
    // Only visible direct children are checked, so controls nested inside another widget are not
    // compared.
    for (QWidget *w : made->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isVisible())
        shown.push_back(w);
    for (QWidget *w : shown) {
      EXPECT_TRUE(made->rect().contains(w->geometry())) << w->objectName().toStdString();
      if (auto *label = qobject_cast<QLabel *>(w)) {
        const QString text = label->text();
        // A label counts as marked when it has an '&' and no "&&"; such a label needs a buddy for
        // its mnemonic to reach a control.
        const bool marked = text.contains('&') && !text.contains("&&");
        EXPECT_TRUE(!marked || label->buddy()) << "a literal '&' in " << text.toStdString();
      }
    }
    // Each pair of shown children is compared once, so n children make n(n-1)/2 checks.
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
            << shown[i]->objectName().toStdString() << " over " << shown[j]->objectName().toStdString();
    EXPECT_LE(made->height(), kSmallScreenHeight);
    // Deleting the dialog and then processing events runs any deferred deletions before the owner
    // and the window list are checked.
    made.reset();
    QApplication::processEvents();
    EXPECT_TRUE(owner.findChildren<QWidget *>().isEmpty()) << "a child of the owner stayed";
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore.size()) << "a window stayed";
  }
}

TEST_F(EnglishResources, MenusOfferEveryCatalogueCommandAndNoOther) {
  std::set<uint32_t> catalogue(std::begin(kMenuCommands), std::end(kMenuCommands));
  // A multiset, so a command offered in both menus, or twice in one, counts 2 and fails the
  // exactly-once check.
  std::multiset<uint32_t> offered;
  for (const char *name : {kFrameMenuName, kWindowMenuName})
    for (uint32_t id : MenuCommandIds(Menu(name)))
      offered.insert(id);
  for (uint32_t id : catalogue)
    EXPECT_EQ(offered.count(id), 1u) << "command " << id;
  for (uint32_t id : offered)
    EXPECT_TRUE(catalogue.count(id)) << "command " << id << " is not in the catalogue";
}

TEST_F(EnglishResources, AcceleratorsAreCatalogueCommandsWithDistinctReadableKeys) {
  std::string error;
  std::optional<AcceleratorTable> table = LoadAcceleratorTable(Module(), kEditAcceleratorsName, &error);
  ASSERT_TRUE(table) << error;
  std::set<uint32_t> catalogue(std::begin(kMenuCommands), std::end(kMenuCommands));
  // Keyed by QKeySequence, so a second binding of the same key fails to emplace and the message
  // names both command ids.
  std::map<QKeySequence, uint32_t> bound;
  for (const Accelerator &key : table->keys) {
    // PortableText reads the stored key text in its locale-independent form; text naming two
    // chords, or none, fails the count check.
    QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key.key), QKeySequence::PortableText);
    ASSERT_EQ(sequence.count(), 1) << key.key;
    EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << key.key;
    EXPECT_TRUE(catalogue.count(key.id)) << key.key << " runs " << key.id;
    auto [it, fresh] = bound.emplace(sequence, key.id);
    EXPECT_TRUE(fresh) << key.key << " is bound to " << it->second << " and " << key.id;
  }
}

TEST_F(EnglishResources, EveryToolBarCommandHasAHint) {
  for (uint32_t id : kToolBarCommands) {
    // Find looks the command id up in the module's strings; a missing or empty hint fails.
    const char *hint = Module().Find(id);
    ASSERT_NE(hint, nullptr) << id;
    EXPECT_STRNE(hint, "") << id;
  }
}

TEST_F(EnglishResources, BuilderMakesActionsChecksAndShortcuts) {
  QMainWindow frame;
  BuildMenuBar(Menu(kFrameMenuName), *frame.menuBar());
  std::unique_ptr<QMenu> window = BuildPopupMenu(Menu(kWindowMenuName), "&Window", &frame);
  // actions().value(5) is the sixth top-level action, or null when there are fewer, in which case
  // insertMenu appends; with the Window menu in place the bar must hold eight entries.
  frame.menuBar()->insertMenu(frame.menuBar()->actions().value(5), window.get());
  ASSERT_EQ(frame.menuBar()->actions().size(), 8);
  EXPECT_EQ(frame.menuBar()->actions()[5]->text(), "&Window");
  EXPECT_EQ(frame.menuBar()->actions()[0]->text(), "&File");

  std::map<uint32_t, QAction *> actions;
  // Walks each top-level action's menu and keys every non-separator action by its data id;
  // duplicate ids collapse in the map, so the size check also catches an id built twice.
  for (QAction *top : frame.menuBar()->actions())
    for (QAction *action : top->menu()->actions())
      if (!action->isSeparator())
        actions[action->data().toUInt()] = action;
  EXPECT_EQ(actions.size(), std::size(kMenuCommands));
  for (const auto &[id, action] : actions) {
    bool checkable = std::count(std::begin(kCheckableCommands), std::end(kCheckableCommands), id) > 0;
    EXPECT_EQ(action->isCheckable(), checkable) << id;
  }

  std::string error;
  std::optional<AcceleratorTable> table = LoadAcceleratorTable(Module(), kEditAcceleratorsName, &error);
  ASSERT_TRUE(table) << error;
  std::vector<uint32_t> ran;
  // InstallAccelerators makes one QShortcut per key on the frame and calls the lambda with that
  // key's command id when the shortcut fires.
  std::vector<QShortcut *> shortcuts = InstallAccelerators(*table, frame, [&](uint32_t id) { ran.push_back(id); });
  ASSERT_EQ(shortcuts.size(), table->keys.size());
  // Emitting activated directly, with no key press, must run only the first key's command.
  shortcuts.front()->activated();
  EXPECT_EQ(ran, std::vector<uint32_t>{table->keys.front().id});
  // A menu resource name is no accelerator table, so loading it as one must fail.
  EXPECT_FALSE(LoadAcceleratorTable(Module(), kFrameMenuName, &error));
}

} // namespace
} // namespace tsw
