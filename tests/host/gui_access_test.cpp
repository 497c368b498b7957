// What a screen reader is told about dialogs, controls and menu bars: the
// host's accessibility interfaces on real widgets (Qt's offscreen platform).
// tests/e2e/run_atspi.sh reads the real program through AT-SPI.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "host/gui/access.h"

using namespace guitest;

// Names read as text in a failure's message.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

constexpr int kFast = 130;
constexpr int kThorough = 131;
constexpr int kAlone = 132;
constexpr int kNameLabel = 133;
constexpr int kFrame = 134;
constexpr int kTopText = 135;

// Labels listed after their controls, one beside its field and one above
// its list; a frame round two radio buttons, a third outside it; a line.
const DialogItemTemplate kAccessItems[] = {
    {kEdit, "EDIT", "", 50, 5, 80, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
    {kList, "LISTBOX", "", 5, 35, 60, 40, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
    {kFast, "BorRadio", "&Fast", 80, 40, 45, 10, kTab | BS_RADIOBUTTON},
    {kThorough, "BorRadio", "Thorough", 80, 55, 45, 10, kChild | BS_RADIOBUTTON},
    {kAlone, "BorRadio", "Alone", 80, 80, 45, 10, kChild | BS_RADIOBUTTON},
    {1, "BorBtn", "Button", 140, 5, 32, 20, kTab | BS_DEFPUSHBUTTON},
    {2, "BorBtn", "Button", 140, 30, 32, 20, kTab | BS_PUSHBUTTON},
    {kNameLabel, "STATIC", " &Name: ", 5, 7, 40, 9, kChild | SS_LEFT},
    {kLine, "STATIC", " Files:", 5, 24, 60, 9, kChild | SS_LEFT},
    {kFrame, "BorShade", "", 75, 35, 55, 35, kChild | 0x8001},
    {-1, "BorShade", "", 135, 0, 2, 95, kChild | 3},
};

// A question: a text and push buttons only.
const DialogItemTemplate kQuestionItems[] = {
    {1, "BorBtn", "Button", 20, 30, 32, 20, kTab | BS_DEFPUSHBUTTON},
    {7, "BorBtn", "Button", 60, 30, 32, 20, kTab | BS_PUSHBUTTON},
    {-1, "BorShade", "", 5, 5, 110, 16, kChild | 0x8001},
    {102, "BorStatic", "C:\\A\\B.TXT", 10, 9, 100, 11, kChild | SS_LEFTNOWORDWRAP},
};

// Neither caption nor frame text: named by its topmost text, read from the
// top although listed from the bottom.
const DialogItemTemplate kPlainItems[] = {
    {-1, "STATIC", "Last line", 5, 40, 100, 9, kChild | SS_CENTER},
    {-1, "STATIC", "Second line", 5, 20, 100, 9, kChild | SS_CENTER},
    {kTopText, "STATIC", "Edition Name", 5, 5, 100, 9, kChild | SS_CENTER},
    {1, "BUTTON", "&Close", 35, 55, 40, 14, kTab | BS_DEFPUSHBUTTON},
};

const DialogTemplate kAccessDialogs[] = {
    {"ACCESS_DIALOG", "Choose", 0x80C00080, "BorDlg", 10, 10, 180, 100, kAccessItems,
     static_cast<int>(std::size(kAccessItems))},
    {"QUESTION", "Really?", 0x80C00080, "BorDlg", 10, 10, 120, 56, kQuestionItems,
     static_cast<int>(std::size(kQuestionItems))},
    {"PLAIN", nullptr, 0x80400000, "BorDlg", 10, 10, 110, 75, kPlainItems,
     static_cast<int>(std::size(kPlainItems))},
};
const ResourceTable kAccessResources = {kAccessDialogs, 3, nullptr, 0, nullptr, 0, nullptr, 0};

QAccessibleInterface* Interface(HWND hwnd) {
    return QAccessible::queryAccessibleInterface(host::testing::WidgetOf(hwnd));
}

// Role and name of each child of `node`, and that each names `node` as its
// parent.
std::vector<std::pair<QAccessible::Role, QString>> Members(QAccessibleInterface* node) {
    std::vector<std::pair<QAccessible::Role, QString>> out;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        EXPECT_NE(child, nullptr);
        if (child == nullptr) {
            continue;
        }
        EXPECT_EQ(child->parent(), node) << child->text(QAccessible::Name).toStdString();
        EXPECT_EQ(node->indexOfChild(child), i);
        out.emplace_back(child->role(), child->text(QAccessible::Name));
    }
    return out;
}

class Accessibility : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        RegisterResources(&kResources);
        RegisterResources(&kAccessResources);
    }
    // Runs a dialog of ours modally; `action` runs once it is shown.
    int Run(const char* name, const std::function<void(HWND)>& action) {
        g_ended = false;
        return RunTestDialog(action, 0, 0, name);
    }
};

TEST(ReadableText, DropsMnemonicsBlanksAndALabelsColon) {
    struct Case {
        const char* text;
        bool label;
        const char* read;
    };
    for (const Case& c :
         {Case{" &Name: ", true, "Name"}, Case{" Files:", true, "Files"},
          Case{"Directories :", true, "Directories"}, Case{"Fish && Chips", false, "Fish & Chips"},
          Case{"&Go", false, "Go"}, Case{"Ratio 1:2", true, "Ratio 1:2"},
          Case{"Ends:", false, "Ends:"}, Case{"   ", true, ""}}) {
        EXPECT_EQ(host::gui::ReadableText(QString::fromUtf8(c.text), c.label).toStdString(), c.read)
            << c.text;
    }
}

TEST_F(Accessibility, FieldsAreNamedByTheLabelBesideOrAboveThemWhereverTheTemplateListsIt) {
    Run("ACCESS_DIALOG", [](HWND dialog) {
        QAccessibleInterface* edit = Interface(GetDlgItem(dialog, kEdit));
        QAccessibleInterface* list = Interface(GetDlgItem(dialog, kList));
        ASSERT_TRUE(edit != nullptr && list != nullptr);
        EXPECT_EQ(edit->role(), QAccessible::EditableText);
        EXPECT_EQ(edit->text(QAccessible::Name), "Name");
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), "Files");
        // A static text is read without its blanks; its "&" is shown, so read.
        EXPECT_EQ(Interface(GetDlgItem(dialog, kLine))->text(QAccessible::Name), "Files:");
        EXPECT_EQ(Interface(GetDlgItem(dialog, kNameLabel))->text(QAccessible::Name), "&Name:");

        // A label the program changes renames its field.
        SetDlgItemText(dialog, kLine, "Documents:");
        EXPECT_EQ(list->text(QAccessible::Name), "Documents");
        // A label hidden labels nothing; a list moved away from its label is
        // left without one.
        ShowWindow(GetDlgItem(dialog, kNameLabel), SW_HIDE);
        EXPECT_EQ(edit->text(QAccessible::Name), "");
        MoveWindow(GetDlgItem(dialog, kList), 5, 150, 60, 40, 0);
        EXPECT_EQ(list->text(QAccessible::Name), "");
    });
}

TEST_F(Accessibility, RadioButtonsAreRadioButtonsInThePanelOfTheirFrame) {
    Run("ACCESS_DIALOG", [](HWND dialog) {
        SendDlgItemMessage(dialog, kThorough, BM_SETCHECK, 1, 0);
        QAccessibleInterface* root = Interface(dialog);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->role(), QAccessible::Dialog);
        EXPECT_EQ(root->text(QAccessible::Name), "Choose");
        EXPECT_TRUE(root->state().modal);
        // In reading order, row by row (the list, the frame and Cancel share
        // a row); the line and the frame's own picture are left out, the
        // frame is the panel of the radio buttons inside it.
        using R = QAccessible::Role;
        std::vector<std::pair<R, QString>> expected = {
            {R::StaticText, "&Name:"}, {R::EditableText, "Name"}, {R::Button, "OK"},
            {R::StaticText, "Files:"}, {R::List, "Files"},        {R::Grouping, "Choose"},
            {R::Button, "Cancel"},     {R::RadioButton, "Alone"},
        };
        EXPECT_EQ(Members(root), expected);

        QAccessibleInterface* panel = Interface(GetDlgItem(dialog, kFrame));
        ASSERT_NE(panel, nullptr);
        std::vector<std::pair<R, QString>> grouped = {{R::RadioButton, "Fast"},
                                                      {R::RadioButton, "Thorough"}};
        EXPECT_EQ(Members(panel), grouped);
        auto labelled = panel->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 2);
        EXPECT_EQ(labelled[0].first, panel->child(0));
        EXPECT_EQ(labelled[1].first, panel->child(1));

        QAccessibleInterface* fast = panel->child(0);
        QAccessibleInterface* thorough = panel->child(1);
        EXPECT_TRUE(fast->state().checkable && thorough->state().checkable);
        EXPECT_FALSE(fast->state().checked);
        EXPECT_TRUE(thorough->state().checked);
        EXPECT_TRUE(Interface(GetDlgItem(dialog, 1))->state().defaultButton);
        EXPECT_FALSE(Interface(GetDlgItem(dialog, 2))->state().defaultButton);

        // Pressing a radio button through the reader clicks it; the program
        // checks it.
        g_received.clear();
        fast->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(CommandsFrom(kFast), (std::vector<std::pair<int, int>>{{kFast, BN_CLICKED}}));
    });
}

TEST_F(Accessibility, QuestionsAreAlertsAndADialogWithoutCaptionIsNamedByItsTopText) {
    Run("QUESTION", [](HWND dialog) {
        QAccessibleInterface* root = Interface(dialog);
        EXPECT_EQ(root->role(), QAccessible::AlertMessage);
        EXPECT_EQ(root->text(QAccessible::Name), "Really?");
        using R = QAccessible::Role;
        std::vector<std::pair<R, QString>> expected = {
            {R::StaticText, "C:\\A\\B.TXT"}, {R::Button, "OK"}, {R::Button, "No"}};
        EXPECT_EQ(Members(root), expected);
    });
    Run("PLAIN", [](HWND dialog) {
        QAccessibleInterface* root = Interface(dialog);
        EXPECT_EQ(root->role(), QAccessible::Dialog) << "no caption: no message box";
        EXPECT_EQ(root->text(QAccessible::Name), "Edition Name");
        char title[32] = "x";
        GetWindowText(dialog, title, sizeof title);
        EXPECT_STREQ(title, "") << "the program's caption stays empty";
        QWindow* window = host::testing::WidgetOf(dialog)->windowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), "Edition Name") << "the desktop's lists name it";
        using R = QAccessible::Role;
        std::vector<std::pair<R, QString>> expected = {{R::StaticText, "Edition Name"},
                                                       {R::StaticText, "Second line"},
                                                       {R::StaticText, "Last line"},
                                                       {R::Button, "Close"}};
        EXPECT_EQ(Members(root), expected);
        // The text that names it changes: so does the name.
        SetDlgItemText(dialog, kTopText, "Other Edition");
        EXPECT_EQ(root->text(QAccessible::Name), "Other Edition");
        EXPECT_EQ(window->title(), "Other Edition");
    });
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back(Received{hwnd, message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Accessibility, TheMenuBarListsItsTitlesAndTheCommandAtItsRightEnd) {
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuWindowProc;
    wc.lpszClassName = "Access Test";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND window = CreateWindow("Access Test", "Tirvane", WS_OVERLAPPEDWINDOW, 10, 10, 250, 150, 0,
                               LoadMenu(kInstance, "TESTMENU"), kInstance, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNORMAL);
    host::testing::ProcessEvents();
    QAccessibleInterface* frame = Interface(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Tirvane");

    auto* main = static_cast<QMainWindow*>(host::testing::WidgetOf(window));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(main->menuBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::MenuBar);
    EXPECT_GE(frame->indexOfChild(bar), 0);
    using R = QAccessible::Role;
    std::vector<std::pair<R, QString>> expected = {
        {R::MenuItem, "File"}, {R::MenuItem, "Options"}, {R::MenuItem, "Help!"}};
    EXPECT_EQ(Members(bar), expected);

    // A title holds its pop-up, which knows its title.
    QAccessibleInterface* file = bar->child(0);
    ASSERT_EQ(file->childCount(), 1);
    QAccessibleInterface* popup = file->child(0);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->parent(), file);
    EXPECT_EQ(file->text(QAccessible::Accelerator), "Alt+F");
    EXPECT_TRUE(file->state().hasPopup);

    // Help! pressed through the reader is the command of the item.
    g_received.clear();
    bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    bool commanded = false;
    for (const Received& r : g_received) {
        commanded = commanded || (r.message == WM_COMMAND && r.wParam == 99);
    }
    EXPECT_TRUE(commanded);
}

}  // namespace
