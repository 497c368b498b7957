// The host's accessibility interfaces: dialogs, radio buttons, the frames
// that group them, and menu bars with a command item at their right end.
// Everything is looked up when asked, so that an interface made early, or
// kept by the toolkit's cache, never tells a stale state.
#include "host/gui/access.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include "host/bwcc.h"
#include "host/gui/controls.h"
#include "host/gui/windows.h"
#include "host/user.h"

namespace host::gui {

namespace {

const char kAccessProperty[] = "tirvaneAccess";

// ---- Texts -------------------------------------------------------------------

QString WithoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QString StaticText(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr ? label->text() : QString();
}

// ---- The controls of a dialog, by place ----------------------------------------

std::shared_ptr<Dialog> DialogOf(const QWidget* widget) {
    return Find<Dialog>(HandleOfWidget(widget));
}

std::shared_ptr<Control> ControlOf(const QWidget* widget) {
    auto control = Find<Control>(HandleOfWidget(widget));
    return control && control->widget == widget ? control : nullptr;
}

// Sorts widgets (children of one dialog) into reading order: rows from the
// top, each row from the left. A widget joins the row above when its top
// lies above the middle of that row's first widget.
void ReadingOrder(std::vector<QWidget*>& widgets) {
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        QRect ra = a->geometry();
        QRect rb = b->geometry();
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    auto row = widgets.begin();
    while (row != widgets.end()) {
        int middle = (*row)->geometry().center().y();
        auto end = row + 1;
        while (end != widgets.end() && (*end)->geometry().top() < middle) {
            ++end;
        }
        std::stable_sort(row, end, [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        row = end;
    }
}

bool IsPanelShade(const Control& control) {
    auto shade = dynamic_cast<const Shade*>(&control);
    return shade != nullptr && !shade->line;
}

bool IsRadio(HWND control) { return (DialogCode(control) & DLGC_RADIOBUTTON) != 0; }

// The frame (a panel shade) that encloses the radio button, or 0.
HWND GroupOf(const Dialog& dialog, const Control& radio) {
    QPoint middle = radio.widget->geometry().center();
    for (HWND c : dialog.controls) {
        auto control = Find<Control>(c);
        if (control && control->widget && IsPanelShade(*control) &&
            control->widget->geometry().contains(middle)) {
            return c;
        }
    }
    return 0;
}

// The radio buttons that a panel shade encloses: it groups them. None for
// any other control.
std::vector<QWidget*> GroupMembers(const Dialog& dialog, const Control& shade) {
    std::vector<QWidget*> members;
    if (!IsPanelShade(shade)) {
        return members;
    }
    for (HWND c : dialog.controls) {
        auto control = Find<Control>(c);
        if (control && control->widget && IsRadio(c) && GroupOf(dialog, *control) == shade.handle) {
            members.push_back(control->widget);
        }
    }
    ReadingOrder(members);
    return members;
}

// What the dialog shows a screen reader directly: its controls in reading
// order, a frame round radio buttons in place of them, and no frame or line
// that only decorates.
std::vector<QWidget*> DialogMembers(const Dialog& dialog) {
    std::vector<QWidget*> members;
    for (HWND c : dialog.controls) {
        auto control = Find<Control>(c);
        if (!control || !control->widget) {
            continue;
        }
        if (dynamic_cast<const Shade*>(control.get()) != nullptr) {
            if (!GroupMembers(dialog, *control).empty()) {
                members.push_back(control->widget);
            }
            continue;
        }
        if (IsRadio(c) && GroupOf(dialog, *control) != 0) {
            continue;
        }
        members.push_back(control->widget);
    }
    ReadingOrder(members);
    return members;
}

// The static texts of the dialog that show a text, in reading order.
std::vector<QWidget*> TextsOf(const Dialog& dialog) {
    std::vector<QWidget*> texts;
    for (HWND c : dialog.controls) {
        auto control = Find<Control>(c);
        if (control && control->widget && dynamic_cast<const Static*>(control.get()) != nullptr &&
            control->widget->isVisibleTo(dialog.widget) &&
            !StaticText(control->widget).trimmed().isEmpty()) {
            texts.push_back(control->widget);
        }
    }
    ReadingOrder(texts);
    return texts;
}

// A dialog's name: its caption, or else its topmost text.
QString DialogName(const Dialog& dialog) {
    QString caption = dialog.widget->windowTitle();
    if (!caption.isEmpty()) {
        return caption;
    }
    std::vector<QWidget*> texts = TextsOf(dialog);
    return texts.empty() ? QString() : StaticText(texts.front()).trimmed();
}

// A dialog with a caption that only shows texts and asks with push buttons
// is a question or a notice, as a message box is.
bool IsBox(const Dialog& dialog) {
    if (dialog.caption == 0) {
        return false;
    }
    bool asks = false;
    for (HWND c : dialog.controls) {
        LRESULT code = DialogCode(c);
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
            asks = true;
        } else if ((code & DLGC_STATIC) == 0) {
            return false;
        }
    }
    return asks;
}

// The static text that labels a control at `place`: the nearest one that
// ends to its left on its line, else the nearest one above it that shares
// some of its width, no further off than a few lines of text.
QWidget* LabelByPlace(const std::vector<QWidget*>& texts, const QRect& place) {
    QWidget* best = nullptr;
    int bestGap = 0;
    for (QWidget* text : texts) {
        QRect r = text->geometry();
        bool beside =
            r.right() < place.left() && r.bottom() >= place.top() && r.top() <= place.bottom();
        int gap = place.left() - r.right();
        if (beside && gap <= 3 * r.height() && (best == nullptr || gap < bestGap)) {
            best = text;
            bestGap = gap;
        }
    }
    if (best != nullptr) {
        return best;
    }
    for (QWidget* text : texts) {
        QRect r = text->geometry();
        bool above =
            r.bottom() < place.top() && r.right() >= place.left() && r.left() <= place.right();
        int gap = place.top() - r.bottom();
        if (above && gap <= 3 * r.height() && (best == nullptr || gap < bestGap)) {
            best = text;
            bestGap = gap;
        }
    }
    return best;
}

void SetAccessibleName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

QAccessibleInterface* InterfaceOf(QObject* object) {
    return object != nullptr ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

int IndexIn(const std::vector<QWidget*>& members, const QAccessibleInterface* child) {
    if (child == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i] == child->object()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether the window of `widget` has the window system's focus. The toolkit
// tells a screen reader that a window's activity changed while it still
// counts the window that is losing the focus as active, which would
// announce that window as activated once more: the focus decides here.
bool IsActive(const QWidget* widget) {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus != nullptr && focus == widget->window()->windowHandle();
}

// ---- Windows and dialogs ---------------------------------------------------------

// A window of a registered class, with its menu bar and client area.
class TopLevelAccess : public QAccessibleWidget {
public:
    explicit TopLevelAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.active = IsActive(widget());
        return state;
    }
};

class DialogAccess : public QAccessibleWidget {
public:
    explicit DialogAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Dialog) {}

    QAccessible::Role role() const override {
        auto dialog = DialogOf(widget());
        return dialog && IsBox(*dialog) ? QAccessible::AlertMessage : QAccessible::Dialog;
    }
    QString text(QAccessible::Text t) const override {
        auto dialog = DialogOf(widget());
        if (t == QAccessible::Name && dialog) {
            return DialogName(*dialog);
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        auto dialog = DialogOf(widget());
        state.modal = dialog && dialog->modal;
        state.active = IsActive(widget());
        return state;
    }
    int childCount() const override { return static_cast<int>(Members().size()); }
    QAccessibleInterface* child(int index) const override {
        std::vector<QWidget*> members = Members();
        return index >= 0 && index < static_cast<int>(members.size())
                   ? InterfaceOf(members[static_cast<std::size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexIn(Members(), child);
    }

private:
    std::vector<QWidget*> Members() const {
        auto dialog = DialogOf(widget());
        return dialog ? DialogMembers(*dialog) : std::vector<QWidget*>();
    }
};

// ---- Radio buttons and their frames --------------------------------------------

// A radio button that leaves its check mark to the program: the toolkit
// would take it for a check box.
class RadioAccess : public QAccessibleWidget {
public:
    explicit RadioAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString name = widget()->accessibleName();
            return name.isEmpty() ? ReadableText(Button()->text(), false) : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    QAccessibleInterface* parent() const override {
        auto dialog = Find<Dialog>(ControlDialog());
        auto control = ControlOf(widget());
        if (dialog && control) {
            if (HWND group = GroupOf(*dialog, *control); group != 0) {
                auto frame = Find<Control>(group);
                return frame ? InterfaceOf(frame->widget) : nullptr;
            }
        }
        return QAccessibleWidget::parent();
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            if (Button()->isEnabled()) {
                Button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
    HWND ControlDialog() const {
        auto control = ControlOf(widget());
        return control ? control->dialog : 0;
    }
};

// A frame of the control library: round radio buttons the panel that
// groups them and labels them (with the dialog's name, as it has no text of
// its own); otherwise a picture that the dialog leaves out.
class ShadeAccess : public QAccessibleWidget {
public:
    explicit ShadeAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

    QAccessible::Role role() const override {
        return Members().empty() ? QAccessible::Separator : QAccessible::Grouping;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !Members().empty()) {
            auto control = ControlOf(widget());
            auto dialog = control ? Find<Dialog>(control->dialog) : nullptr;
            return dialog ? DialogName(*dialog) : QString();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(Members().size()); }
    QAccessibleInterface* child(int index) const override {
        std::vector<QWidget*> members = Members();
        return index >= 0 && index < static_cast<int>(members.size())
                   ? InterfaceOf(members[static_cast<std::size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexIn(Members(), child);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) != 0) {
            for (QWidget* member : Members()) {
                if (QAccessibleInterface* iface = InterfaceOf(member)) {
                    relations.append(qMakePair(iface, QAccessible::Labelled));
                }
            }
        }
        return relations;
    }

private:
    std::vector<QWidget*> Members() const {
        auto control = ControlOf(widget());
        auto dialog = control ? Find<Dialog>(control->dialog) : nullptr;
        return dialog ? GroupMembers(*dialog, *control) : std::vector<QWidget*>();
    }
};

// ---- Menu bars -----------------------------------------------------------------

// The command items at the right end of a bar (Help!), in their order.
std::vector<QWidget*> BarItems(const QMenuBar* bar) {
    std::vector<QWidget*> items;
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (corner == nullptr) {
        return items;
    }
    for (QObject* child : corner->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isHidden() &&
            widget->property(kAccessProperty).toInt() == static_cast<int>(AccessKind::BarItem)) {
            items.push_back(widget);
        }
    }
    return items;
}

// A title or command of the bar itself; its pop-up, if it has one, is its
// child.
class BarActionAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BarActionAccess(QMenuBar* bar, QAction* action) : bar_(bar), action_(action) {}

    bool isValid() const override { return bar_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return InterfaceOf(bar_); }
    int childCount() const override { return action_ && action_->menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1 ? InterfaceOf(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* popup = child(0);
        return popup != nullptr && popup->rect().contains(x, y) ? popup : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return QString();
        }
        switch (t) {
            case QAccessible::Name:
                return ReadableText(action_->text(), false);
            case QAccessible::Accelerator: {
                QKeySequence key = QKeySequence::mnemonic(action_->text());
                return key.isEmpty() ? QString() : key.toString(QKeySequence::NativeText);
            }
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return QRect();
        }
        QRect r = bar_->actionGeometry(action_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.invisible = !bar_->isVisible() || !action_->isVisible();
        state.focused = bar_->activeAction() == action_.data();
        state.disabled = !action_->isEnabled();
        state.hasPopup = action_->menu() != nullptr;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return QStringList{action_ && action_->menu() != nullptr ? showMenuAction()
                                                                 : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !action_->isEnabled()) {
            return;
        }
        if (name == showMenuAction() && action_->menu() != nullptr) {
            bar_->setActiveAction(action_);
        } else if (name == pressAction()) {
            action_->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

private:
    QPointer<QMenuBar> bar_;
    QPointer<QAction> action_;
};

// A menu bar: its titles, then the command items at its right end.
class MenuBarAccess : public QAccessibleWidget {
public:
    explicit MenuBarAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::MenuBar) {}

    int childCount() const override {
        return static_cast<int>(Bar()->actions().size()) + static_cast<int>(BarItems(Bar()).size());
    }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = Bar()->actions();
        if (index < 0) {
            return nullptr;
        }
        if (index < actions.size()) {
            QAction* action = actions[index];
            // The toolkit's pop-up finds its title through the cache: one
            // interface per title, whoever asks first.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(action);
            if (iface == nullptr) {
                iface = new BarActionAccess(Bar(), action);
                QAccessible::registerAccessibleInterface(iface);
            }
            return iface;
        }
        std::vector<QWidget*> items = BarItems(Bar());
        auto at = static_cast<std::size_t>(index - static_cast<int>(actions.size()));
        return at < items.size() ? InterfaceOf(items[at]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        const QList<QAction*> actions = Bar()->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions[i] == child->object()) {
                return static_cast<int>(i);
            }
        }
        int item = IndexIn(BarItems(Bar()), child);
        return item < 0 ? -1 : static_cast<int>(actions.size()) + item;
    }

private:
    QMenuBar* Bar() const { return static_cast<QMenuBar*>(widget()); }
};

// The command item at a bar's right end: an item of the bar.
class BarItemAccess : public QAccessibleWidget {
public:
    explicit BarItemAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::MenuItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return ReadableText(static_cast<QAbstractButton*>(widget())->text(), false);
        }
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* parent() const override {
        for (QWidget* w = widget()->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (qobject_cast<QMenuBar*>(w) != nullptr) {
                return InterfaceOf(w);
            }
        }
        return QAccessibleWidget::parent();
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (widget()->isEnabled()) {
                static_cast<QAbstractButton*>(widget())->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    QVariant kind = object->property(kAccessProperty);
    if (!kind.isValid()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    switch (static_cast<AccessKind>(kind.toInt())) {
        case AccessKind::Window:
            return new TopLevelAccess(widget);
        case AccessKind::Dialog:
            return new DialogAccess(widget);
        case AccessKind::Radio:
            return new RadioAccess(widget);
        case AccessKind::Shade:
            return new ShadeAccess(widget);
        case AccessKind::MenuBar:
            return new MenuBarAccess(widget);
        case AccessKind::BarItem:
            return new BarItemAccess(widget);
    }
    return nullptr;
}

}  // namespace

QString ReadableText(const QString& text, bool label) {
    QString out = WithoutMnemonics(text).trimmed();
    if (label && out.endsWith(QLatin1Char(':'))) {
        out.chop(1);
        out = out.trimmed();
    }
    return out;
}

void MarkForAccess(QObject* widget, AccessKind kind) {
    widget->setProperty(kAccessProperty, static_cast<int>(kind));
}

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&Factory);
    }
}

void NameControls(HWND hwnd) {
    auto dialog = Find<Dialog>(hwnd);
    if (!dialog || !dialog->widget) {
        return;
    }
    // Static texts are read without the blanks around them; the mnemonic
    // ampersand is theirs to show, so it stays.
    for (HWND c : dialog->controls) {
        auto control = Find<Control>(c);
        if (control && control->widget && dynamic_cast<const Static*>(control.get()) != nullptr) {
            QString shown = StaticText(control->widget);
            QString read = shown.trimmed();
            SetAccessibleName(control->widget, read == shown ? QString() : read);
        }
    }
    std::vector<QWidget*> texts = TextsOf(*dialog);
    for (HWND c : dialog->controls) {
        auto control = Find<Control>(c);
        // A control that takes typing (an edit field, a list) is named by
        // the text beside it; it says so when asked for its dialog code.
        if (!control || !control->widget || (DialogCode(c) & DLGC_WANTCHARS) == 0) {
            continue;
        }
        QWidget* label = LabelByPlace(texts, control->widget->geometry());
        SetAccessibleName(control->widget,
                          label != nullptr ? ReadableText(StaticText(label), true) : QString());
    }
    // The window of a dialog without a caption is named as a screen reader
    // names it, for the desktop's lists of windows.
    if (dialog->caption == 0 && dialog->widget->windowTitle().isEmpty()) {
        dialog->widget->winId();
        if (QWindow* window = dialog->widget->windowHandle()) {
            QString name = DialogName(*dialog);
            if (window->title() != name) {
                window->setTitle(name);
            }
        }
    }
}

}  // namespace host::gui
