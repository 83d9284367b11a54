/*
 * Builds the main frame around the workspace and gives it one QAction for each entry in the
 * command table. Each action dispatches through a CommandRouter, whose chain is rebuilt at every
 * call from the current child, that child's focused pane, the main window's handlers and the
 * application's. BuildMenus later puts these same actions in place of the items the resource
 * builder made, so the menus, the tool bar and the accelerators share one enabled and checked
 * state. UpdateCommandStates refreshes that state after each command, on every focus change and on
 * an idle timer. closeEvent asks canClose first and runs cleanup no more than once.
 */
#include "gui/shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <set>

#include "foundation/msgnumbers.h"
#include "foundation/rescatalog.h"
#include "foundation/restext.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/shell/tool_icons.h"

namespace tsw {
namespace {

constexpr uint16_t kCheckCommands[] = {
    cmd::kOptionA, cmd::kOptionB, cmd::kToolBar, cmd::kShow32BitRegs, cmd::kVerboseDisassembly, cmd::kAssumeCorvid};
constexpr int kSeparatorWidth = 6;
// Width of the blank gap that stands for a 0 in the tool-bar layout, and the edge of the square
// tool icons.
constexpr int kIconSize = 16;
// Enablers also run this often while nothing else asks for them.
constexpr int kIdleUpdateMs = 250;

} // namespace

// BuildActions makes the actions of these ids checkable, and UpdateCommandStates then sets their
// checks from the router.
bool IsCheckCommand(uint16_t id) {
  return std::ranges::find(kCheckableCommands, uint32_t(id)) != std::end(kCheckableCommands);
}

namespace {

// The window menu stands after the first six popups of the frame menu.
constexpr int kWindowMenuPosition = 6;

// Puts the frame's one action of each command in place of the item the
// builder made, and gives every popup its enablers when it opens.
void AdoptActions(QMenu &menu, const std::function<QAction *(uint16_t)> &own, const std::function<void()> &update) {
  // This is connected for each menu and submenu at every depth, so whichever popup opens refreshes
  // every enabler first.
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, update);
  // actions() returns a copy of the list, so replacing items while looping over it does not
  // disturb the loop.
  for (QAction *item : menu.actions()) {
    if (QMenu *sub = item->menu()) {
      AdoptActions(*sub, own, update);
      continue;
    }
    // Separators and items with no command id in their data stay as the builder made them.
    if (item->isSeparator() || !item->data().isValid())
      continue;
    // An id the frame has no action for keeps the builder's item.
    QAction *action = own(uint16_t(item->data().toUInt()));
    if (!action)
      continue;
    // The frame's action takes the item's text and its place, and the builder's item is removed
    // and deleted later.
    action->setText(item->text());
    menu.insertAction(item, action);
    menu.removeAction(item);
    item->deleteLater();
  }
}

} // namespace

// The router gets a chain built anew from Chain() at each call, a runner that wraps every worker
// in the core's RunGuarded, and the core's RunReported.
cMainFrame::cMainFrame(cMainWindow *client, const CommandHandlers &appCommands, QWidget *parent)
    : QMainWindow(parent), client_(client), appCommands_(&appCommands),
      router_([this] { return Chain(); },
              [this](const std::function<void()> &worker) { client_->Core().RunGuarded(worker); },
              &MainWindowCore::RunReported) {
  setObjectName("MainFrame");
  setCentralWidget(client_);
  statusBar_ = new cStatBar(this);
  setStatusBar(statusBar_);
  // The shared shell state points at this status bar until the destructor clears it.
  Shell().statusBar = statusBar_;
  BuildActions();
  BuildToolBar();
  auto *idle = new QTimer(this);
  idle->setInterval(kIdleUpdateMs);
  // The timer keeps the enablers current while nothing else asks. Focus changes also trigger a
  // refresh, because the routing chain depends on the focus.
  connect(idle, &QTimer::timeout, this, &cMainFrame::UpdateCommandStates);
  idle->start();
  connect(qApp, &QApplication::focusChanged, this, &cMainFrame::UpdateCommandStates);
}

cMainFrame::~cMainFrame() {
  // The children's destruction moves the focus, and the application would
  // call back into a frame that is no longer whole.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  // The slot is cleared only if no other status bar has taken it meanwhile.
  if (Shell().statusBar == statusBar_)
    Shell().statusBar = nullptr;
}

// The commands follow the workspace's current child, however it became
// current, and wherever the focus went meanwhile (a dialog, the tool bar,
// another window): within that child the focused pane is asked first, else
// the pane the child holds.
CommandRouter::Chain cMainFrame::Chain() const {
  // Slots 0 and 1 start empty, so without a current child only the main window's handlers and the
  // application's answer.
  CommandRouter::Chain chain{nullptr, nullptr, &client_->Commands(), appCommands_};
  QMdiSubWindow *frame = client_->currentSubWindow();
  if (!frame)
    return chain;
  QWidget *focus = QApplication::focusWidget();
  // The focus counts only when it lies inside the current child. Otherwise the walk starts at the
  // child's own widget.
  QWidget *inner = focus && frame->isAncestorOf(focus) ? focus : frame->widget();
  // Walks up to the child frame, and the nearest command-owning widget found on the way fills slot
  // 0.
  for (QWidget *w = inner; w && w != frame; w = w->parentWidget())
    if (auto *pane = dynamic_cast<CommandOwnerWidget *>(w)) {
      chain[0] = &pane->OwnCommands();
      break;
    }
  // The child frame itself may own commands, and these go in slot 1.
  if (auto *owner = dynamic_cast<CommandOwnerWidget *>(frame))
    chain[1] = &owner->OwnCommands();
  return chain;
}

void cMainFrame::BuildActions() {
  for (const CommandSpec &spec : CommandTable()) {
    auto *action = new QAction(this);
    action->setData(spec.id);
    action->setCheckable(IsCheckCommand(spec.id));
    action->setObjectName(QString("cmd%1").arg(spec.id));
    uint16_t id = spec.id;
    // States are refreshed after each dispatch, since a command can change what is enabled or
    // checked.
    connect(action, &QAction::triggered, this, [this, id] {
      router_.Dispatch(id);
      UpdateCommandStates();
    });
    addAction(action);
    actions_[spec.id] = action;
  }
  UpdateCommandStates();
}

void cMainFrame::BuildMenus(const LanguageModule &module) {
  std::string error;
  // All the loads share one error string, and whatever it holds at the end goes to standard error.
  std::optional<MenuResource> frameMenu = LoadMenuResource(module, kFrameMenuName, &error);
  if (frameMenu) {
    BuildMenuBar(*frameMenu, *menuBar());
    QList<QAction *> popups = menuBar()->actions();
    if (!popups.isEmpty())
      fileMenu_ = popups.front()->menu();
    if (std::optional<MenuResource> windowMenu = LoadMenuResource(module, kWindowMenuName, &error)) {
      windowMenu_ =
          BuildPopupMenu(*windowMenu, QString::fromUtf8(GetResourceString(kMsgWindowMenuTitle)), this).release();
      // With no more than six popups the window menu goes at the end, since a null `before`
      // appends.
      QAction *before = popups.size() > kWindowMenuPosition ? popups[kWindowMenuPosition] : nullptr;
      menuBar()->insertMenu(before, windowMenu_);
      connect(windowMenu_, &QMenu::aboutToShow, this, &cMainFrame::ListChildrenInWindowMenu);
    }
  }
  auto own = [this](uint16_t id) { return Action(id); };
  auto update = [this] { UpdateCommandStates(); };
  // Runs over whatever the menu bar holds, the window menu included. Without a frame menu resource
  // there is nothing to adopt.
  for (QAction *popup : menuBar()->actions())
    if (QMenu *menu = popup->menu())
      AdoptActions(*menu, own, update);
  if (std::optional<AcceleratorTable> keys = LoadAcceleratorTable(module, kEditAcceleratorsName, &error)) {
    // Each key dispatches its id through the same router as the actions, then refreshes the
    // states.
    InstallAccelerators(*keys, *this, [this](uint32_t id) {
      router_.Dispatch(uint16_t(id));
      UpdateCommandStates();
    });
    ShowKeysInMenus(*keys);
  }
  if (!error.empty())
    std::fprintf(stderr, "tsw: %s\n", error.c_str());
}

void cMainFrame::ListChildrenInWindowMenu() {
  // The previous opening's items, its separator among them, are removed, so the list is rebuilt
  // from the workspace's present children.
  for (QAction *item : childItems_) {
    windowMenu_->removeAction(item);
    item->deleteLater();
  }
  childItems_.clear();
  const QList<QMdiSubWindow *> children = client_->subWindowList();
  if (children.isEmpty())
    return;
  childItems_.push_back(windowMenu_->addSeparator());
  int number = 1;
  for (QMdiSubWindow *child : children) {
    // Only the first nine take their number as the item's mnemonic.
    const QString mark = number <= 9 ? QString("&%1 ").arg(number) : QString("%1 ").arg(number);
    ++number;
    QAction *item = windowMenu_->addAction(mark + child->windowTitle());
    item->setCheckable(true);
    item->setChecked(child == client_->currentSubWindow());
    // The child is the connection's context, so the item's connection ends if the child is deleted
    // before the menu reopens.
    connect(item, &QAction::triggered, child, [this, child] {
      client_->BringToFront(child);
      UpdateCommandStates();
    });
    childItems_.push_back(item);
  }
}

// A menu item shows the first key of its command after a tab, where the
// menu draws keys; the keys themselves stay the accelerators'.
void cMainFrame::ShowKeysInMenus(const AcceleratorTable &keys) {
  std::set<uint32_t> shown;
  for (const Accelerator &key : keys.keys) {
    QAction *action = Action(uint16_t(key.id));
    // Skips ids with no action, actions with no text (never adopted into a menu), and ids already
    // shown. Only the first key listed for a command appears.
    if (!action || action->text().isEmpty() || !shown.insert(key.id).second)
      continue;
    // The key is parsed in portable form and shown in the platform's native spelling.
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key.key), QKeySequence::PortableText);
    action->setText(action->text() + '\t' + sequence.toString(QKeySequence::NativeText));
  }
}

void cMainFrame::BuildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar");
  toolBar_->setMovable(false);
  toolBar_->setIconSize({kIconSize, kIconSize});
  for (uint16_t id : kToolBarLayout) {
    if (id == 0) {
      auto *gap = new QWidget(toolBar_);
      gap->setFixedWidth(kSeparatorWidth);
      toolBar_->addWidget(gap);
      continue;
    }
    // Every nonzero id in kToolBarLayout must have an action, since this result is used without a
    // check.
    QAction *action = Action(id);
    action->setIcon(ToolBarIcon(id, *style()));
    // The command's resource string serves as the tooltip and, in eventFilter, as the status hint.
    action->setToolTip(QString::fromUtf8(GetResourceString(id)));
    toolBar_->addAction(action);
    if (QWidget *button = toolBar_->widgetForAction(action)) {
      // The button Qt made for the action is filtered and mapped back to its id for the hover
      // hint.
      button->installEventFilter(this);
      toolButtons_[button] = id;
    }
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);
}

bool cMainFrame::eventFilter(QObject *watched, QEvent *event) {
  auto it = toolButtons_.find(watched);
  // Only watched tool buttons count, and only while a status bar exists.
  if (it != toolButtons_.end() && statusBar_) {
    if (event->type() == QEvent::Enter) {
      const char *hint = GetResourceString(it->second);
      // On entry an empty hint leaves the status bar as it is, while leaving always clears it.
      if (*hint)
        statusBar_->ShowMessage(hint);
    } else if (event->type() == QEvent::Leave) {
      statusBar_->ShowMessage("");
    }
  }
  // Nothing is consumed here; every event passes on.
  return QMainWindow::eventFilter(watched, event);
}

QAction *cMainFrame::Action(uint16_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void cMainFrame::UpdateCommandStates() {
  for (auto &[id, action] : actions_) {
    // The router asks the chain's owners for the state of each id in turn.
    CommandState state = router_.State(id);
    action->setEnabled(state.enabled);
    if (action->isCheckable())
      action->setChecked(state.checked);
  }
}

void cMainFrame::closeEvent(QCloseEvent *event) {
  // A canClose that says no keeps the frame open and skips cleanup.
  if (canClose && !canClose()) {
    event->ignore();
    return;
  }
  if (cleanup) {
    // Moved out and cleared before it runs, so a second close event, even one raised inside
    // cleanup, cannot run it again.
    auto once = std::move(cleanup);
    cleanup = nullptr;
    once();
  }
  event->accept();
}

} // namespace tsw
