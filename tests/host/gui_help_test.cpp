// The help engine over a small help file, and the windowed message boxes.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "host/kernel.h"
#include "host/shell.h"
#include "support/testsupport.h"

using namespace guitest;

namespace {

// Drives the help window and the message boxes through their real widgets and compares what they
// show and answer. The help tests write a three-topic file to a temporary directory, ask for
// topics with WinHelp, then follow links and press keys in the browser that opens. The message box
// test needs another route, because MessageBox returns only once the box is answered: before each
// call it queues a timer that runs inside the box's event loop, inspects the box and answers it.
// The host is reset before and after each test.
class WindowedHelp : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // Topics count from 0 in file order, so topic:1 is Levels Explained and topic:2 is Shells.
        // The blanks around Caveat Emptor must not hinder its lookup, and the & and < in the last
        // line must not be taken for markup.
        testsupport::WriteFile(dir / "tirvane.hlp",
                               "@topic Index Of Things\n"
                               "@keywords Index\n"
                               "Welcome.\r\n"
                               "\n"
                               "Levels Explained\n"
                               "Shells\n"
                               "@topic Levels Explained\n"
                               "@keywords Security; Security Level\n"
                               "Three levels.\n"
                               "@topic Shells\n"
                               "@keywords  Caveat Emptor \n"
                               "Other shells & <tags>.\n");
        host::testing::SetHelpDirectory(dir.path());
    }
    void TearDown() override {
        // dir is a member and outlives TearDown, so the host is turned away from the directory
        // while it still exists.
        host::testing::SetHelpDirectory("");
        GuiFixture::TearDown();
    }

    // The help window is itself a top-level QTextBrowser. One that was closed may still exist
    // hidden, so only a visible one counts, and null means that no help is showing.
    QTextBrowser* Browser() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) {
                return b;
            }
        }
        return nullptr;
    }

    testsupport::TempDir dir;
};

TEST_F(WindowedHelp, IndexKeywordsAndQuit) {
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
    EXPECT_TRUE(WinHelp(0, "tirvane.hlp", HELP_INDEX, nullptr));
    EXPECT_EQ(host::testing::HelpShownTopic(), "Index Of Things");
    ASSERT_NE(Browser(), nullptr);
    QString html = Browser()->toHtml();
    EXPECT_TRUE(html.contains("topic:1")) << "the index links to the other topics";
    EXPECT_TRUE(html.contains("topic:2"));

    struct Case {
        const char* keyword;
        BOOL result;
        const char* shown;
    };
    // The rows share one help window and run in order: the third expects Shells because the second
    // left it there. Keywords match without regard to case, and Security Level is found as the
    // second of two parted by a semicolon.
    const Case cases[] = {
        {"Security", 1, "Levels Explained"},
        {"caveat emptor", 1, "Shells"},
        {"Nothing Like It", 0, "Shells"},  // a missing keyword changes nothing
        {"Security Level", 1, "Levels Explained"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinHelp(0, "tirvane.hlp", HELP_KEY, c.keyword), c.result) << c.keyword;
        EXPECT_EQ(host::testing::HelpShownTopic(), c.shown) << c.keyword;
    }
    EXPECT_FALSE(WinHelp(0, "tirvane.hlp", HELP_KEY, nullptr));

    // A link of the index opens its topic.
    WinHelp(0, "tirvane.hlp", HELP_INDEX, nullptr);
    emit Browser()->anchorClicked(QUrl("topic:2"));
    EXPECT_EQ(host::testing::HelpShownTopic(), "Shells");
    EXPECT_TRUE(Browser()->toPlainText().contains("Other shells & <tags>."));

    EXPECT_TRUE(WinHelp(0, "tirvane.hlp", HELP_QUIT, nullptr));
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
    EXPECT_TRUE(WinHelp(0, "tirvane.hlp", HELP_QUIT, nullptr)) << "quitting twice is harmless";
}

// The window's caption names the topic shown; Back (its link, Backspace or
// Alt+Left) returns through the topics seen; Escape closes the window; the
// window carries the icon of the window that asked for help.
TEST_F(WindowedHelp, CaptionBackEscapeAndIcon) {
    RegisterResources(&kResources);
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return DefWindowProc(h, m, w, l);
    };
    wc.hIcon = LoadIcon(kInstance, "AAA");
    wc.lpszClassName = "HelpAsker";
    RegisterClass(&wc);
    HWND asker = CreateWindow("HelpAsker", "Asker", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                              kInstance, nullptr);
    ASSERT_TRUE(WinHelp(asker, "tirvane.hlp", HELP_INDEX, nullptr));
    QTextBrowser* browser = Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), "Index Of Things");
    EXPECT_FALSE(browser->windowIcon().isNull());
    // The icon's first row is r..r and r stands for #FF0000, so the corner is red. The 4 by 4 size
    // asked for is the icon's own, which avoids scaling.
    EXPECT_EQ(browser->windowIcon().pixmap(4, 4).toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(browser->toHtml().contains("back:")) << "nothing to go back to yet";

    // Builds the trail that Back walks: index, then Levels Explained by a link, then Shells by a
    // keyword. Two steps lead back to the index, and the third finds nothing left.
    emit browser->anchorClicked(QUrl("topic:1"));
    ASSERT_TRUE(WinHelp(asker, "tirvane.hlp", HELP_KEY, "Caveat Emptor"));
    EXPECT_EQ(host::testing::HelpShownTopic(), "Shells");
    EXPECT_EQ(browser->windowTitle(), "Shells - Tirvane Help");
    EXPECT_TRUE(browser->toHtml().contains("back:"));

    emit browser->anchorClicked(QUrl("back:"));
    EXPECT_EQ(host::testing::HelpShownTopic(), "Levels Explained");
    EXPECT_EQ(browser->windowTitle(), "Levels Explained - Tirvane Help");
    Press(browser, Qt::Key_Backspace);
    EXPECT_EQ(host::testing::HelpShownTopic(), "Index Of Things");
    Press(browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(host::testing::HelpShownTopic(), "Index Of Things") << "nothing seen before";

    Press(browser, Qt::Key_Escape);
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
    // The pointer is still used after Escape, so closing has to hide the widget and not delete it.
    EXPECT_FALSE(browser->isVisible());
    // Asked again, it comes back.
    ASSERT_TRUE(WinHelp(asker, "tirvane.hlp", HELP_KEY, "Security"));
    EXPECT_EQ(host::testing::HelpShownTopic(), "Levels Explained");
    WinHelp(asker, "tirvane.hlp", HELP_QUIT, nullptr);
    DestroyWindow(asker);
}

TEST_F(WindowedHelp, AMissingFileShowsNothing) {
    EXPECT_FALSE(WinHelp(0, "other.hlp", HELP_INDEX, nullptr));
    EXPECT_FALSE(WinHelp(0, "other.hlp", HELP_KEY, "Security"));
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
    // A DOS directory in front of the name plays no part.
    EXPECT_TRUE(WinHelp(0, "C:\\WINDOWS\\TIRVANE.HLP", HELP_INDEX, nullptr));
    // The name was given in capitals and the file is in small letters, so case plays no part
    // either.
    EXPECT_EQ(host::testing::HelpShownTopic(), "Index Of Things");
}

// ---- Message boxes ---------------------------------------------------------------------

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowedMessageBox : public GuiFixture {};

TEST_F(WindowedMessageBox, AnswersWithTheButtonPressedWhileTheOwnerWaits) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Owner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                              kInstance, nullptr);
    ShowWindow(owner, SW_SHOW);

    struct Case {
        UINT type;
        QMessageBox::StandardButton press;  // NoButton: Escape; Close: the caption's close
        int answer;
    };
    // Escape and the caption's close give IDCANCEL where the box has a Cancel button, and IDOK
    // where OK is the only button. No row presses Close on the 0x4 box, whose close button is
    // disabled.
    const Case cases[] = {
        {MB_RETRYCANCEL | MB_ICONQUESTION, QMessageBox::Retry, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONQUESTION, QMessageBox::Cancel, IDCANCEL},
        {MB_RETRYCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Ok, IDOK},
        {MB_OK | MB_ICONHAND, QMessageBox::NoButton, IDOK},
        {MB_OK, QMessageBox::Ok, IDOK},
        {0x3 | MB_ICONQUESTION, QMessageBox::Close, IDCANCEL},
        {MB_OK | MB_ICONASTERISK, QMessageBox::Close, IDOK},
        {0x4 | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
    };
    host::QtUi ui;
    for (const Case& c : cases) {
        // Starts as true, so that the check below fails if the timer never looked at the owner.
        bool ownerWasEnabled = true;
        QString text;
        QString caption;
        // Must be queued before MessageBox, which blocks: the timer fires in the box's event loop.
        // Capturing locals by reference works because the call returns only after the box is
        // closed from in here.
        QTimer::singleShot(0, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                        box = b;
                    }
                }
            }
            ASSERT_NE(box, nullptr);
            ownerWasEnabled = IsWindowEnabled(owner);
            text = box->text();
            caption = box->windowTitle();
            // The box's own caption, above its contents, with a close
            // button that works only where the box has a way out.
            auto* bar = box->findChild<QWidget*>("caption");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(bar->findChildren<QAbstractButton*>().size(), 1);
            auto* close = bar->findChild<QAbstractButton*>("close");
            ASSERT_NE(close, nullptr);
            // The low four bits choose the buttons and the icon bits lie above them, so
            // MB_ICONQUESTION must be masked off before comparing with 0x4.
            EXPECT_EQ(close->isEnabled(), (c.type & 0x0F) != 0x4) << "a Yes/No box has no close";
            for (QAbstractButton* button : box->buttons()) {
                // A button's own position is relative to its parent, which need not be the box, so
                // it is mapped before being compared with the caption's lower edge.
                EXPECT_GE(button->mapTo(box, QPoint(0, 0)).y(), bar->geometry().bottom());
            }
            if (c.press == QMessageBox::NoButton) {
                Press(box, Qt::Key_Escape);
            } else if (c.press == QMessageBox::Close) {
                close->click();
            } else {
                box->button(c.press)->click();
            }
        });
        int answer =
            ui.MessageBox(owner, "C:\\DOCS\\A.TXT\r\nline two", "File NOT Located", c.type);
        EXPECT_EQ(answer, c.answer) << c.type << " " << c.press;
        EXPECT_FALSE(ownerWasEnabled) << "the owner waits for the box";
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(text.toStdString(), "C:\\DOCS\\A.TXT\nline two");
        EXPECT_EQ(caption.toStdString(), "File NOT Located");
    }

    // A long path is broken after its backslashes, every part in the box,
    // none cut at its edge; the box holds the whole text.
    std::string longPath =
        "C:\\TMP\\" + std::string(44, 'D') + "\\" + std::string(44, 'E') + "\\NOTHING.TXT";
    // The path has 108 characters, with two runs of 44 that hold no backslash, so a break has to
    // fall around them and not inside.
    QStringList lines;
    int labelWidth = 0;
    int widest = 0;
    QTimer::singleShot(0, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                lines = b->text().split('\n');
                auto* label = b->findChild<QLabel*>("qt_msgbox_label");
                ASSERT_NE(label, nullptr);
                labelWidth = label->width();
                for (const QString& line : lines) {
                    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
                }
                EXPECT_LE(b->width(), b->screen()->availableGeometry().width());
                b->button(QMessageBox::Ok)->click();
            }
        }
    });
    EXPECT_EQ(ui.MessageBox(owner, longPath.c_str(), "File NOT Located", MB_OK), IDOK);
    ASSERT_GE(lines.size(), 2);
    // Joined with nothing between, the parts must give the path again: a break adds no blank or
    // hyphen and loses nothing.
    EXPECT_EQ(lines.join("").toStdString(), longPath);
    EXPECT_TRUE(lines.front().endsWith('\\')) << lines.front().toStdString();
    EXPECT_LE(widest, labelWidth) << "no line wider than the box shows";

    // The wait cursor, and back.
    ui.ShowCursor(host::IDC_WAIT);
    // Qt stacks override cursors, so asking twice checks that the host sets just one; otherwise
    // the single return to the arrow would leave a wait cursor.
    ui.ShowCursor(host::IDC_WAIT);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.ShowCursor(host::IDC_ARROW);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui.Beep(0);
}

}  // namespace
