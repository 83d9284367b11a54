/*
 * Turns the language module's resources into Qt objects. ParseResource reads a named resource's
 * bytes and parses them into menus and accelerator tables, and the Load functions pick the entry
 * of the same name from that result. BuildMenuBar and BuildPopupMenu walk the menu tree through
 * AddNodes, and InstallAccelerators creates window shortcuts. Dialog templates are loaded with
 * QUiLoader and then laid out. ExecTemplateDialog runs a dialog modally; failures thrown in
 * guarded button work are held in a map keyed by the dialog and rethrown once its loop ends.
 */
#include "gui/shell/resource_builder.h"

#include "foundation/langmodule.h"
#include "foundation/rescatalog.h"
#include "gui/shell/dialog_layout.h"
#include "gui/shell/help_documents.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QUiLoader>

#include <algorithm>
#include <exception>
#include <map>
#include <string_view>

namespace tsw {
namespace {

// Each message starts with the resource name, so a caller's report shows which lookup failed. When
// error is null the reason is dropped.
std::optional<MenuResources> ParseResource(const LanguageModule &module, const char *name, std::string *error) {
  std::optional<std::string_view> bytes = module.Resource(name);
  if (!bytes) {
    if (error)
      *error = std::string(name) + ": no such resource in " + module.Path();
    return std::nullopt;
  }
  std::string reason;
  std::optional<MenuResources> parsed = ParseMenuResources(*bytes, &reason);
  if (!parsed && error)
    *error = std::string(name) + ": " + reason;
  return parsed;
}

// A command is checkable only when its id appears in kCheckableCommands.
bool IsCheckable(uint32_t id) {
  return std::find(std::begin(kCheckableCommands), std::end(kCheckableCommands), id) != std::end(kCheckableCommands);
}

// The templates whose dialogs move some of their controls themselves.
constexpr std::string_view kTemplatesPlacedByCode[] = {"DIALOG_FNCINS", "DIALOG_DISCOVERY"};

// Matched by exact template name.
bool PlacesItsOwnControls(std::string_view name) {
  return std::find(std::begin(kTemplatesPlacedByCode), std::end(kTemplatesPlacedByCode), name) !=
         std::end(kTemplatesPlacedByCode);
}

// Recurses into popups, so nesting of any depth is rebuilt; each item's command id goes into its
// action's data.
void AddNodes(const std::vector<MenuNode> &nodes, QMenu &menu) {
  for (const MenuNode &node : nodes) {
    switch (node.kind) {
    case MenuNode::Kind::kSeparator: menu.addSeparator(); break;
    case MenuNode::Kind::kPopup: AddNodes(node.children, *menu.addMenu(QString::fromStdString(node.text))); break;
    case MenuNode::Kind::kItem: {
      QAction *action = menu.addAction(QString::fromStdString(node.text));
      action->setData(node.id);
      action->setCheckable(IsCheckable(node.id));
      break;
    }
    }
  }
}

// Return in an editable list box presses the dialog's default button with
// the text as shown. Left to Qt, a selected text (the proposed one, as
// every dialog opens) is taken for an inline completion and the list's
// first entry put in its place, a typed text is matched to an entry
// spelt in another case, and the key never reaches the default button.
class ReturnPressesDefault : public QObject {
public:
  using QObject::QObject;
  // Events other than key presses get the base handling. Keys other than Return and Enter return
  // false, so the line edit still receives them.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress)
      return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
      return false;
    // The watched object is the combo box's line edit, and its top-level window is searched for
    // the dialog. The first default button that is both visible and enabled is clicked.
    if (auto *dialog = qobject_cast<QDialog *>(static_cast<QWidget *>(watched)->window()))
      for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
          button->click();
          break;
        }
    // The key is consumed even when no such button exists or the window is no dialog, so the line
    // edit never acts on Return itself.
    return true;
  }
};

} // namespace

std::optional<MenuResource> LoadMenuResource(const LanguageModule &module, const char *name, std::string *error) {
  std::optional<MenuResources> parsed = ParseResource(module, name, error);
  if (!parsed)
    return std::nullopt;
  // The parsed resources are a local value, so the matching menu is moved out instead of copied.
  for (MenuResource &menu : parsed->menus)
    if (menu.name == name)
      return std::move(menu);
  if (error)
    *error = std::string(name) + ": the resource holds no menu of that name";
  return std::nullopt;
}

std::optional<AcceleratorTable> LoadAcceleratorTable(const LanguageModule &module, const char *name,
                                                     std::string *error) {
  std::optional<MenuResources> parsed = ParseResource(module, name, error);
  if (!parsed)
    return std::nullopt;
  for (AcceleratorTable &table : parsed->accelerators)
    if (table.name == name)
      return std::move(table);
  if (error)
    *error = std::string(name) + ": the resource holds no accelerator table of that name";
  return std::nullopt;
}

// Unlike AddNodes, this never makes top-level items checkable. Any node that is neither a popup
// nor an item becomes a separator.
void BuildMenuBar(const MenuResource &menu, QMenuBar &bar) {
  for (const MenuNode &node : menu.items) {
    if (node.kind == MenuNode::Kind::kPopup) {
      AddNodes(node.children, *bar.addMenu(QString::fromStdString(node.text)));
    } else if (node.kind == MenuNode::Kind::kItem) {
      QAction *action = bar.addAction(QString::fromStdString(node.text));
      action->setData(node.id);
    } else {
      bar.addSeparator();
    }
  }
}

// The menu's top-level entries become the popup's own entries, and nested popups are built
// recursively.
std::unique_ptr<QMenu> BuildPopupMenu(const MenuResource &menu, const QString &title, QWidget *parent) {
  auto popup = std::make_unique<QMenu>(title, parent);
  AddNodes(menu.items, *popup);
  return popup;
}

std::vector<QShortcut *> InstallAccelerators(const AcceleratorTable &table, QWidget &window,
                                             const std::function<void(uint32_t)> &run) {
  std::vector<QShortcut *> shortcuts;
  for (const Accelerator &key : table.keys) {
    // Key texts are read in Qt's portable form, e.g. "Ctrl+F5". Only the first key of a sequence
    // is checked for being unknown.
    QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key.key), QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
      continue;
    // With the window as parent, the shortcut belongs to it. WindowShortcut fires while that
    // window or any child of it has focus.
    auto *shortcut = new QShortcut(sequence, &window);
    shortcut->setContext(Qt::WindowShortcut);
    uint32_t id = key.id;
    // run and id are copied into the lambda, so it does not depend on the table or the caller's
    // function object. The window is the connection's context, so the connection ends with it.
    QObject::connect(shortcut, &QShortcut::activated, &window, [run, id] { run(id); });
    shortcuts.push_back(shortcut);
  }
  return shortcuts;
}

std::unique_ptr<QWidget> LoadDialogTemplate(const LanguageModule &module, const char *name, QWidget *parent,
                                            std::string *error) {
  std::optional<std::string_view> bytes = module.Resource(name);
  if (!bytes) {
    if (error)
      *error = std::string(name) + ": no such template in " + module.Path();
    return nullptr;
  }
  // QByteArray copies the resource bytes, and the buffer is opened read-only for the loader.
  QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QUiLoader loader;
  // A dialog belongs to the window around its parent: made a child of the
  // workspace, the workspace would take it in as a window of its own.
  std::unique_ptr<QWidget> dialog(loader.load(&buffer, parent ? parent->window() : nullptr));
  if (!dialog && error)
    *error = std::string(name) + ": " + loader.errorString().toStdString();
  // A null result, or a form that is not a QDialog, is returned as loaded, with no mnemonics or
  // layout applied.
  auto *box = qobject_cast<QDialog *>(dialog.get());
  if (!box)
    return dialog;
  // The loader makes the form a child of its parent; a dialog is a window
  // of its own over the parent, not a part painted inside it.
  if (parent)
    box->setWindowFlags(box->windowFlags() | Qt::Dialog);
  // Mnemonics are connected before layout. Templates listed in kTemplatesPlacedByCode only have
  // their size fitted, since their own code moves some controls; all others get a computed layout.
  ConnectMnemonics(*box);
  if (PlacesItsOwnControls(name))
    FitTemplateToControls(*box);
  else
    LayOutTemplateControls(*box);
  return dialog;
}

void MakeEditableList(QComboBox &box) {
  box.setEditable(true);
  // The list only offers earlier texts: nothing completes what is typed.
  box.setCompleter(nullptr);
  // The filter is parented to the box, so it is deleted with it.
  box.lineEdit()->installEventFilter(new ReturnPressesDefault(&box));
}

QWidget *FindControl(QWidget &dialog, uint32_t id) {
  // Controls are found by object name, which is the prefix followed by the decimal id, searched
  // among all descendants.
  return dialog.findChild<QWidget *>(QString(kControlNamePrefix) + QString::number(id));
}

void ConnectOkCancel(QDialog &dialog, const std::function<void()> &ok) {
  // A template without an OK or a Cancel button simply gets no connection for it.
  if (auto *button = Control<QPushButton>(dialog, kOkButtonId)) {
    if (ok)
      QObject::connect(button, &QPushButton::clicked, &dialog, ok);
    else
      QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
  }
  if (auto *button = Control<QPushButton>(dialog, kCancelButtonId))
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
}

namespace {

// What a button of a running dialog threw, until its loop is left.
std::map<const QDialog *, std::exception_ptr> &DialogFailures() {
  // A function-local static, created on first use. Entries are keyed by dialog address and removed
  // by ExecTemplateDialog.
  static std::map<const QDialog *, std::exception_ptr> failures;
  return failures;
}

} // namespace

std::function<void()> DialogGuarded(QDialog &dialog, std::function<void()> work) {
  // The dialog is captured by reference, so the returned function must run only while that dialog
  // exists.
  return [&dialog, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // try_emplace keeps the first failure, and a second throw before the loop ends is dropped.
      // Rejecting ends exec, after which ExecTemplateDialog rethrows.
      DialogFailures().try_emplace(&dialog, std::current_exception());
      dialog.reject();
    }
  };
}

bool ExecTemplateDialog(QDialog &dialog, const std::function<void()> &ok, DialogHelp help) {
  // Whether help is available is checked once, when the dialog starts.
  if (auto *button = Control<QPushButton>(dialog, help.button)) {
    button->setEnabled(DialogHelpAvailable());
    QObject::connect(button, &QPushButton::clicked, &dialog, [context = help.context] { ShowDialogHelp(context); });
  }
  // Without an OK action the empty function is passed on, so OK simply accepts.
  ConnectOkCancel(dialog, ok ? DialogGuarded(dialog, ok) : ok);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The entry is erased before rethrowing, so a later dialog at the same address finds no stale
  // failure. A stored failure takes precedence over the accepted or rejected result.
  if (auto failed = DialogFailures().find(&dialog); failed != DialogFailures().end()) {
    const std::exception_ptr failure = failed->second;
    DialogFailures().erase(failed);
    std::rethrow_exception(failure);
  }
  return accepted;
}

} // namespace tsw
