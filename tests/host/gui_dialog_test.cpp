// Dialogs from templates: creation, results, the default dialog handling and
// the built-in controls, driven through real widgets.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "host/gui/caption.h"

using namespace guitest;

namespace {

// The base set-up runs first, then the template table is registered, so a test can create dialogs
// by name. Several tests share the recorder state in g_received, g_ended and g_behaviour; a test
// that runs a second dialog resets g_ended before it.
class WindowedDialog : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        RegisterResources(&kResources);
    }
};

// ---- Creation and results -----------------------------------------------------

TEST_F(WindowedDialog, EndDialogResultAndParamReachTheCaller) {
    // The handles are kept outside the action because the last checks ask about them once the
    // dialog no longer exists.
    HWND seen = 0;
    HWND edit = 0;
    int result = RunTestDialog(
        [&](HWND dialog) {
            seen = dialog;
            edit = GetDlgItem(dialog, kEdit);
            EXPECT_TRUE(IsWindowVisible(dialog));
            // Set by hand because this action ends the dialog itself. Actions that finish through
            // a command, or that simply return, leave the flag alone.
            g_ended = true;
            EndDialog(dialog, 42);
        },
        0, 0x12345);
    EXPECT_EQ(result, 42);
    ASSERT_FALSE(g_received.empty());
    // WM_INITDIALOG has to be the very first message the procedure sees. It carries the caller's
    // parameter in lParam and, in wParam, the control that is to get the first focus.
    EXPECT_EQ(g_received.front().message, WM_INITDIALOG);
    EXPECT_EQ(g_received.front().lParam, 0x12345);
    EXPECT_EQ(static_cast<HWND>(g_received.front().wParam), edit) << "the first tab stop";
    EXPECT_FALSE(IsWindow(seen)) << "the dialog is gone after its loop";
    EXPECT_FALSE(IsWindow(edit));
    // A lookup in a dialog that is gone yields a null handle, so a stale handle kept by a program
    // finds nothing.
    EXPECT_FALSE(GetDlgItem(seen, kEdit));
}

TEST_F(WindowedDialog, DialogsThatCannotBeCreatedReportIt) {
    // The modal call reports failure as -1, which no EndDialog result in these tests uses; the
    // modeless call below reports it as a null handle. An unknown name and a null procedure both
    // count as failures.
    EXPECT_EQ(BWCCDialogBox(kInstance, "NO_SUCH_DIALOG", 0, RecordingProc), -1);
    EXPECT_EQ(BWCCDialogBox(kInstance, "TEST_DIALOG", 0, nullptr), -1);
    // The count is used up by the two creations that follow, one modal and one modeless, so the
    // third succeeds. Another creation put in between would shift which one fails.
    host::testing::FailDialogCreations(2);
    EXPECT_EQ(BWCCDialogBox(kInstance, "TEST_DIALOG", 0, RecordingProc), -1);
    EXPECT_FALSE(BWCCCreateDialog(kInstance, "TEST_DIALOG", 0, RecordingProc));
    EXPECT_TRUE(g_received.empty()) << "no procedure runs for a failed creation";
    // The next one is made again.
    EXPECT_EQ(RunTestDialog([](HWND dialog) {
                  g_ended = true;
                  EndDialog(dialog, 5);
              }),
              5);

    // The same pattern for procedure instances: one request fails, the next succeeds. On success
    // the function's own address comes back, so the result can be compared with and called as the
    // procedure itself.
    host::testing::FailProcInstances(1);
    EXPECT_EQ(MakeProcInstance(RecordingProc, kInstance), nullptr);
    EXPECT_EQ(MakeProcInstance(RecordingProc, kInstance), &RecordingProc);
}

TEST_F(WindowedDialog, NamesMatchWithoutRegardToCase) {
    // The lower-case name must find the template that the other tests call TEST_DIALOG; a result
    // of 3 shows that the dialog was made and ran its action.
    EXPECT_EQ(RunTestDialog(
                  [](HWND dialog) {
                      g_ended = true;
                      EndDialog(dialog, 3);
                  },
                  0, 0, "test_dialog"),
              3);
}

TEST_F(WindowedDialog, ModelessDialogIsInitialisedHiddenAndTakesItsActionWhenShown) {
    bool acted = false;
    // The action is queued before the creation because it belongs to the next dialog. It has to
    // wait through the creation of a hidden one and must have run by the time ShowWindow returns,
    // as no events are processed in between.
    host::testing::QueueDialogAction([&](HWND) { acted = true; });
    HWND dialog = BWCCCreateDialog(kInstance, "DIR_DIALOG", 0, RecordingProc);
    ASSERT_TRUE(dialog);
    // Creation sends exactly one message to the procedure. This is an ASSERT because the next line
    // reads element 0.
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].message, WM_INITDIALOG);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "not WS_VISIBLE in its template";
    EXPECT_FALSE(acted);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(acted);
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    // WM_DESTROY is the last thing the procedure hears, so nothing may be sent to it after that.
    EXPECT_EQ(g_received.back().message, WM_DESTROY);
}

TEST_F(WindowedDialog, CaptionAndTextsGoThroughTheProcedureFirst) {
    // The action returns without calling EndDialog, so it is RunTestDialog that has to bring the
    // dialog to its end.
    RunTestDialog([](HWND dialog) {
        char caption[64];
        GetWindowText(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Test Dialog");
        SetWindowText(dialog, "Other");
        EXPECT_EQ(host::testing::WidgetOf(dialog)->windowTitle().toStdString(), "Other");
        // The size counts the terminating null: 4 bytes hold three characters and the null, hence
        // "Oth".
        GetWindowText(dialog, caption, 4);
        EXPECT_STREQ(caption, "Oth") << "cut to the buffer";
        EXPECT_EQ(DlgText(dialog, 1), "Button") << "a standard face keeps the template text";
        HWND control = GetDlgItem(dialog, kEdit);
        EXPECT_EQ(GetDlgCtrlID(control), kEdit);
        EXPECT_EQ(GetDlgCtrlID(dialog), 0) << "a dialog is no control";
    });
    // The title check above shows that the text was set, this one that the procedure was told of
    // it. Both are needed: setting the widget's title directly would pass the first and skip the
    // procedure.
    bool sawSetText = false;
    for (const Received& r : g_received) {
        sawSetText = sawSetText || r.message == WM_SETTEXT;
    }
    EXPECT_TRUE(sawSetText);
}

// ---- Placement -------------------------------------------------------------------

TEST_F(WindowedDialog, PlacedInDialogUnitsFromTheOwnersClientArea) {
    // The owner is a plain window with default handling. Its class must be registered before
    // CreateWindow can find it by name.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Owner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, 0, 0,
                              kInstance, nullptr);
    ShowWindow(owner, SW_SHOW);
    // Events are processed so that the owner's place on the screen is settled before positions are
    // measured against it.
    host::testing::ProcessEvents();
    QFontMetrics fm(QApplication::font());
    // The horizontal base unit is the average width of the 52 letters, rounded. Dividing by 26
    // gives twice the average, and adding 1 before halving rounds it: a width of 390 gives 15,
    // then 8, while 364 gives 14, then 7.
    int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    int baseY = fm.height();
    RunTestDialog(
        [&](HWND dialog) {
            EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled meanwhile";
            RECT client;
            GetClientRect(dialog, &client);
            // Four horizontal dialog units make one baseX and eight vertical ones make one baseY.
            // The product comes before the division: with baseX 7 the width is 170 * 7 / 4 = 297,
            // where 7 / 4 first would give 170.
            EXPECT_EQ(client.right, 170 * baseX / 4);
            EXPECT_EQ(client.bottom, 90 * baseY / 8);
            QWidget* widget = host::testing::WidgetOf(dialog);
            QWidget* ownerWidget = host::testing::WidgetOf(owner);
            // The template's x and y place the client area (found from the
            // edit field at 40,4); the frame and the caption lie around it.
            RECT edit;
            GetWindowRect(GetDlgItem(dialog, kEdit), &edit);
            // The client origin is worked out backwards: the edit field's place on the screen less
            // its template offset, converted with the same truncating division as the sizes.
            QPoint clientOrigin(edit.left - 40 * baseX / 4, edit.top - 4 * baseY / 8);
            QPoint offset = clientOrigin - ownerWidget->mapToGlobal(QPoint(0, 0));
            EXPECT_EQ(offset.x(), 10 * baseX / 4);
            EXPECT_EQ(offset.y(), 20 * baseY / 8);
            RECT outer;
            GetWindowRect(dialog, &outer);
            // The frame is counted on both sides, the caption once and in the height only. Client
            // size and outer size must differ by exactly this, or the controls would be cut off or
            // leave a gap.
            EXPECT_EQ(outer.right - outer.left, client.right + 2 * host::gui::kDialogFrame);
            EXPECT_EQ(outer.bottom - outer.top, client.bottom + 2 * host::gui::kDialogFrame +
                                                    host::gui::CaptionHeight(widget->font()));
            EXPECT_EQ(clientOrigin.y() - outer.top,
                      host::gui::kDialogFrame + host::gui::CaptionHeight(widget->font()));
            // The host draws the frame and caption: the window manager is
            // asked for no decoration (some would add minimize buttons).
            EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(edit.right - edit.left, 80 * baseX / 4);
        },
        owner);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "and enabled again afterwards";

    // Screen coordinates; no caption bar.
    HWND absolute = BWCCCreateDialog(kInstance, "ABS_DIALOG", owner, RecordingProc);
    ASSERT_TRUE(absolute);
    QWidget* widget = host::testing::WidgetOf(absolute);
    // The template's 18,18 is the corner of the client area, so the widget starts one pixel
    // further up and left to make room for the border.
    EXPECT_EQ(widget->pos(), QPoint(18 * baseX / 4 - 1, 18 * baseY / 8 - 1))
        << "a border of one pixel";
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget->findChild<QWidget*>("caption"), nullptr);
    RECT rect;
    GetWindowRect(absolute, &rect);
    // The old size is handed back so that only the position changes. For a top-level dialog the
    // coordinates are those of its outer corner, hence 7 and 9 without any border correction.
    MoveWindow(absolute, 7, 9, rect.right - rect.left, rect.bottom - rect.top, 0);
    RECT moved;
    GetWindowRect(absolute, &moved);
    EXPECT_EQ(moved.left, 7);
    EXPECT_EQ(moved.top, 9);
    EXPECT_EQ(moved.right - moved.left, rect.right - rect.left);
    // Only the owner is destroyed here; the dialog has to go with it without a DestroyWindow of
    // its own.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(absolute)) << "owned dialogs go with their owner";
}

// MoveWindow on a control takes the dialog's client coordinates, as the
// template does: a control moved by (dx, dy) from its template place lands
// (dx, dy) from where the template put it, below a caption as well as
// inside a thin border.
TEST_F(WindowedDialog, MovingAControlPlacesItInClientCoordinates) {
    host::testing::ProcessEvents();
    QFontMetrics fm(QApplication::font());
    // The same rounding as in the placement test. The two must agree with how the dialog converts
    // its template, or the expected places drift by some pixels.
    int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    int baseY = fm.height();
    // The places repeat numbers from the dialog templates, so a control moved in its template has
    // to be moved here as well.
    struct Case {
        const char* dialog;
        int control;
        QPoint templatePlace;  // dialog units
    };
    for (const Case& c :
         {Case{"TEST_DIALOG", kEdit, QPoint(40, 4)}, Case{"TEST_DIALOG", IDCANCEL, QPoint(130, 30)},
          Case{"ABS_DIALOG", kLine, QPoint(5, 5)}}) {
        SCOPED_TRACE(c.dialog);
        HWND dialog = BWCCCreateDialog(kInstance, c.dialog, 0, RecordingProc);
        ASSERT_TRUE(dialog);
        HWND control = GetDlgItem(dialog, c.control);
        // The screen rectangle before any move is the fixed reference for all the shifts of this
        // control.
        RECT before;
        GetWindowRect(control, &before);
        int width = before.right - before.left;
        int height = before.bottom - before.top;
        // For example, with baseX 7 and baseY 16 the edit field's 40,4 becomes 70,8 in pixels.
        QPoint client(c.templatePlace.x() * baseX / 4, c.templatePlace.y() * baseY / 8);
        // The zero shift matters most: moving a control to where it already is must leave it
        // there, which fails if the frame or caption is added twice or left out. The others check
        // both directions, including to the left.
        for (QPoint shift : {QPoint(0, 0), QPoint(7, 5), QPoint(-3, 11)}) {
            // Each target is computed from the template place, not from the previous move, so the
            // shifts do not add up and an error in one does not carry over to the next.
            QPoint to = client + shift;
            EXPECT_TRUE(MoveWindow(control, to.x(), to.y(), width, height, 1));
            RECT after;
            GetWindowRect(control, &after);
            EXPECT_EQ(std::make_pair(after.left, after.top),
                      std::make_pair(before.left + shift.x(), before.top + shift.y()));
            EXPECT_EQ(after.right - after.left, width);
            EXPECT_EQ(after.bottom - after.top, height);
        }
        DestroyWindow(dialog);
    }
}

// The caption: the title, one close button that acts as the window
// manager's close (Cancel), and a bar that moves the dialog when dragged.
TEST_F(WindowedDialog, CaptionOffersCloseOnlyAndMovesTheDialog) {
    int result = RunTestDialog([](HWND dialog) {
        QWidget* widget = host::testing::WidgetOf(dialog);
        auto* caption = widget->findChild<QWidget*>("caption");
        // A failed ASSERT leaves only this lambda; the checks after RunTestDialog still run.
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->findChildren<QAbstractButton*>().size(), 1)
            << "close, and no other button";
        // The caption sits inside the frame: one frame width from the top, and narrower than the
        // dialog by the frame on either side.
        EXPECT_EQ(caption->geometry().top(), host::gui::kDialogFrame);
        EXPECT_EQ(caption->width(), widget->width() - 2 * host::gui::kDialogFrame);
        RECT edit;
        GetWindowRect(GetDlgItem(dialog, kEdit), &edit);
        // The mapped point is the first row below the caption, and the 1 taken off lets a control
        // start right there: if that row is 130, an edit field at 130 passes and one at 129 fails.
        EXPECT_GT(edit.top, caption->mapToGlobal(QPoint(0, caption->height())).y() - 1)
            << "no control under the caption";

        // Dragged by its caption, the dialog follows the mouse.
        QPoint before = widget->pos();
        QPoint at(caption->width() / 3, caption->height() / 2);
        // The screen position is worked out once, before the drag. Local coordinates shift along
        // with the dialog while it moves, so the later events add their distance to this fixed
        // point.
        QPoint global = caption->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(caption, &press);
        // A move event names no button of its own and reports the left one as held, which is how a
        // drag differs from a mouse passing over the caption.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(25, 15), global + QPoint(25, 15),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at + QPoint(25, 15),
                            global + QPoint(25, 15), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The drag is ended before the close button is used, and the position is checked after the
        // release so that letting go must not move the dialog again.
        QApplication::sendEvent(caption, &release);
        EXPECT_EQ(widget->pos(), before + QPoint(25, 15));

        // Close: WM_CLOSE, then Cancel as from the Cancel button.
        auto* close = caption->findChild<QAbstractButton*>("close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->focusPolicy(), Qt::NoFocus) << "Tab never stops on the caption";
        close->click();
    });
    // The commands end the dialog with 100 plus their id: IDCANCEL is 2, so closing by the caption
    // gives the same 102 as Cancel does.
    EXPECT_EQ(result, 102);
    bool sawClose = false;
    for (const Received& r : g_received) {
        sawClose = sawClose || r.message == WM_CLOSE;
    }
    EXPECT_TRUE(sawClose);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));

    // Without a Cancel button the close box would do nothing: it is greyed.
    g_ended = false;
    RunTestDialog(
        [](HWND dialog) {
            auto* close = host::testing::WidgetOf(dialog)->findChild<QAbstractButton*>("close");
            ASSERT_NE(close, nullptr);
            EXPECT_FALSE(close->isEnabled());
        },
        0, 0, "DIR_DIALOG");
}

// ---- Keyboard: Enter, Escape and the first focus -------------------------------------

TEST_F(WindowedDialog, EnterPressesTheDefaultButtonAndEscapeSendsCancel) {
    int result = RunTestDialog([](HWND dialog) {
        // The key is sent to the edit field, not to the button: the dialog has to turn it into a
        // press of the default button. IDOK is 1, hence the result 101.
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Return);
    });
    EXPECT_EQ(result, 101);
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(IDOK, static_cast<int>(BN_CLICKED)));

    // The recording is emptied too; otherwise the OK command of the first half would still be in
    // the list compared at the end.
    g_received.clear();
    g_ended = false;
    result = RunTestDialog([](HWND dialog) {
        // Sent to the list box this time, so that the key is seen to work from another kind of
        // control as well.
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kList)), Qt::Key_Escape);
    });
    EXPECT_EQ(result, 102);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(WindowedDialog, KeysAreTheProceduresFirst) {
    // A procedure that takes the keys itself: no command follows.
    g_behaviour = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
        return message == WM_KEYDOWN ? 1 : 0;
    };
    RunTestDialog([](HWND dialog) {
        // This procedure answers 0 to WM_INITDIALOG, so no control has the focus yet. It is set
        // here because the check after Tab needs a known starting point.
        SetFocus(GetDlgItem(dialog, kEdit));
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Return);
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Escape);
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Tab);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), kEdit) << "Tab taken by the procedure";
    });
    EXPECT_TRUE(Commands().empty());
    int keys = 0;
    for (const Received& r : g_received) {
        keys += r.message == WM_KEYDOWN ? 1 : 0;
    }
    // Return, Escape and Tab, each delivered once: a key that was claimed must not be sent a
    // second time.
    EXPECT_EQ(keys, 3);
}

TEST_F(WindowedDialog, EnterOnADisabledDefaultButtonDoesNothingAndEscapeNeedsNoCancelButton) {
    // The procedure claims nothing, so what follows is the dialog's own handling.
    g_behaviour = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return 0; };
    RunTestDialog([](HWND dialog) {
        EnableWindow(GetDlgItem(dialog, IDOK), 0);
        // Cancel is disabled together with OK so that Enter has no enabled button of the two to
        // turn to, and Escape cannot work by pressing one.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), 0);
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Return);
        EXPECT_TRUE(Commands().empty());
        // Escape goes to the procedure even with Cancel disabled.
        Press(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)), Qt::Key_Escape);
        EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
    });
}

TEST_F(WindowedDialog, EnterOnAFocusedPushButtonPressesThatButton) {
    RunTestDialog([](HWND dialog) {
        // OK is the default in this template, yet Enter must go to the push button that has the
        // focus. Without the focus on Cancel this would press OK.
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        Press(host::testing::WidgetOf(GetDlgItem(dialog, IDCANCEL)), Qt::Key_Return);
    });
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(WindowedDialog, FirstFocusOnlyWhenInitialisationAsksForIt) {
    // The answer to WM_INITDIALOG decides: nonzero lets the dialog give the focus to the first tab
    // stop, 0 leaves the focus to the procedure, which here sets none.
    for (BOOL init : {1, 0}) {
        g_received.clear();
        g_ended = false;
        g_behaviour = [init](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
            return message == WM_INITDIALOG ? init : 0;
        };
        RunTestDialog([init](HWND dialog) {
            QWidget* edit = host::testing::WidgetOf(GetDlgItem(dialog, kEdit));
            QWidget* focus = host::testing::WidgetOf(dialog)->focusWidget();
            if (init != 0) {
                EXPECT_EQ(focus, edit);
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
            } else {
                EXPECT_NE(focus, edit);
                // Id 0 stands for no control: it is also what a dialog itself returns.
                EXPECT_EQ(GetDlgCtrlID(GetFocus()), 0) << "no control has the focus";
            }
        });
    }
}

// ---- The keyboard interface: what each control keeps, Tab, mnemonics --------------

// Each class of control answers the dialog's question with the keys it
// keeps and what kind of control it is.
TEST_F(WindowedDialog, EachControlTellsTheDialogWhatKeysItKeeps) {
    RunTestDialog(
        [](HWND dialog) {
            // The answers steer the keyboard handling in the tests below: WANTARROWS keeps the
            // arrows in the control, WANTCHARS keeps plain letters from acting as mnemonics, and
            // the two push button codes tell the current default from the others.
            const std::pair<int, LRESULT> answers[] = {
                {-1, DLGC_STATIC},
                {kEdit, DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL},
                {kList, DLGC_WANTARROWS | DLGC_WANTCHARS},
                {kRadio, DLGC_BUTTON | DLGC_RADIOBUTTON},
                {kGo, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
                {IDOK, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
                {IDCANCEL, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
                {kIcon, DLGC_STATIC},
                {kShade, DLGC_STATIC},
                {kMystery, DLGC_STATIC},
            };
            for (const auto& [id, code] : answers) {
                SCOPED_TRACE(id);
                EXPECT_EQ(SendDlgItemMessage(dialog, id, WM_GETDLGCODE, 0, 0), code);
            }
            // What answers DLGC_STATIC never takes the focus, even with
            // WS_TABSTOP.
            EXPECT_EQ(host::testing::WidgetOf(GetDlgItem(dialog, kMystery))->focusPolicy(),
                      Qt::NoFocus);
        },
        0, 0, "KEYS_DIALOG");
}

// Tab and Shift+Tab walk the tab stops round the dialog, past what is
// hidden, disabled or static; an edit field reached by Tab has its text
// all selected. The arrow keys stay in the edit field, which keeps them.
TEST_F(WindowedDialog, TabWalksTheTabStopsRoundTheDialog) {
    // Answering 1 puts the focus on the first tab stop, which is where the walk below begins.
    g_behaviour = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
        return message == WM_INITDIALOG ? 1 : 0;
    };
    RunTestDialog(
        [](HWND dialog) {
            auto focusId = []() { return GetDlgCtrlID(GetFocus()); };
            // The focus is looked up again for each key, so the presses follow it from control to
            // control as a real keyboard would.
            auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
                Press(host::testing::WidgetOf(GetFocus()), key, mods);
            };
            auto* edit =
                static_cast<QLineEdit*>(host::testing::WidgetOf(GetDlgItem(dialog, kEdit)));
            ASSERT_EQ(focusId(), kEdit) << "the first tab stop";
            SetDlgItemText(dialog, kEdit, "abc");
            // The cursor is put at 1 so that the right arrow has room to move it to 2. Had the
            // dialog taken the key, the focus would have moved or the cursor stayed.
            edit->setCursorPosition(1);
            press(Qt::Key_Right);
            EXPECT_EQ(focusId(), kEdit);
            EXPECT_EQ(edit->cursorPosition(), 2) << "the edit field keeps its arrows";
            // Six steps lead from the edit field round to itself, so the last one also covers the
            // wrap from the end to the start.
            for (int id : {kList, kRadio, kGo, IDOK, IDCANCEL, kEdit}) {
                press(Qt::Key_Tab);
                EXPECT_EQ(focusId(), id);
            }
            // Only the cursor had been placed in the field before, so this selection comes from
            // entering it by Tab.
            EXPECT_EQ(edit->selectedText(), "abc");
            for (int id : {IDCANCEL, IDOK, kGo}) {
                // Qt reports Shift+Tab as a key of its own, Backtab. The first step goes backwards
                // over the start, from the edit field to Cancel.
                press(Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_EQ(focusId(), id);
            }
            // Straight to a control, its handle in wParam.
            SendMessage(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(dialog, kList)), 1);
            EXPECT_EQ(focusId(), kList);
            // With 0 in lParam, wParam is a direction and not a handle, and 0 means the next tab
            // stop: from the list to the radio button, as in the walk above.
            SendMessage(dialog, WM_NEXTDLGCTL, 0, 0);
            EXPECT_EQ(focusId(), kRadio);
        },
        0, 0, "KEYS_DIALOG");
    int tabs = 0;
    for (const Received& r : g_received) {
        tabs += r.message == WM_KEYDOWN && r.wParam == VK_TAB ? 1 : 0;
    }
    // Six steps forward and three back. Backtab has to arrive as VK_TAB too, and the two
    // WM_NEXTDLGCTL moves add no key.
    EXPECT_EQ(tabs, 9) << "Tab goes to the dialog's procedure first";
}

// A mnemonic presses its button: with Alt anywhere, or alone where the
// control with the focus takes no characters. A radio button takes the
// focus as well. A static text's "&" marks nothing, nor does a disabled
// button's.
TEST_F(WindowedDialog, MnemonicsPressTheirButtons) {
    g_behaviour = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
        return message == WM_INITDIALOG ? 1 : 0;
    };
    RunTestDialog(
        [](HWND dialog) {
            QWidget* edit = host::testing::WidgetOf(GetDlgItem(dialog, kEdit));
            // Alt makes the letter a mnemonic even though the edit field keeps characters. The
            // push button is pressed from afar and the focus stays in the field.
            Press(edit, Qt::Key_G, Qt::AltModifier);
            EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kGo, BN_CLICKED}}));
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), kEdit);
            g_received.clear();
            Type(edit, "g");
            EXPECT_EQ(DlgText(dialog, kEdit), "g") << "typed into the field";
            // Only commands from the button are looked at, since typing makes the edit field send
            // notifications of its own.
            EXPECT_TRUE(CommandsFrom(kGo).empty());

            // A push button does not ask for characters, so from here on a letter without Alt
            // works as a mnemonic.
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            g_received.clear();
            Press(host::testing::WidgetOf(GetFocus()), Qt::Key_O);
            EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kOther, BN_CLICKED}}));
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), kOther) << "a radio button takes the focus";
            g_received.clear();
            // Shift must not stand in the way of a mnemonic. The press also moves the focus on to
            // this radio button, where the last check still finds it.
            Press(host::testing::WidgetOf(GetFocus()), Qt::Key_C, Qt::ShiftModifier);
            EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kRadio, BN_CLICKED}}));
            g_received.clear();
            // None of these three may press anything or move the focus, whether typed alone or
            // with Alt.
            Press(host::testing::WidgetOf(GetFocus()), Qt::Key_N);
            Press(host::testing::WidgetOf(GetFocus()), Qt::Key_Z, Qt::AltModifier);
            Press(host::testing::WidgetOf(GetFocus()), Qt::Key_H, Qt::AltModifier);
            EXPECT_TRUE(Commands().empty());
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), kRadio);
        },
        0, 0, "KEYS_DIALOG");
}

// Enter asks the dialog for its default push button: at first the one the
// template marks, then the one DM_SETDEFID names, whose look follows; a
// procedure may answer DM_GETDEFID itself.
TEST_F(WindowedDialog, EnterPressesTheButtonThatTheDialogNamesAsDefault) {
    g_behaviour = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return 0; };
    RunTestDialog(
        [](HWND dialog) {
            QWidget* edit = host::testing::WidgetOf(GetDlgItem(dialog, kEdit));
            // The answer packs two things: the button's id in the low word and a flag in the high
            // word that says there is a default at all.
            EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
            SendMessage(dialog, DM_SETDEFID, kGo, 0);
            EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(kGo, DC_HASDEFID));
            // Naming a new default has to change both buttons. If the old one kept its code, two
            // buttons would claim to be the default.
            EXPECT_EQ(SendDlgItemMessage(dialog, IDOK, WM_GETDLGCODE, 0, 0),
                      DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
            EXPECT_EQ(SendDlgItemMessage(dialog, kGo, WM_GETDLGCODE, 0, 0),
                      DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
            auto* go = static_cast<QPushButton*>(host::testing::WidgetOf(GetDlgItem(dialog, kGo)));
            auto* ok = static_cast<QPushButton*>(host::testing::WidgetOf(GetDlgItem(dialog, IDOK)));
            EXPECT_TRUE(go->isDefault());
            EXPECT_FALSE(ok->isDefault());
            Press(edit, Qt::Key_Return);
            EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kGo, BN_CLICKED}}));

            g_received.clear();
            // The behaviour is replaced while the dialog is open and counts from the next message
            // on. The dialog still has kGo as its default, so a Cancel command can come only from
            // this answer.
            g_behaviour = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
                // The return value is the answer itself here and not just a mark that the message
                // was handled, so id and flag must both get through to the dialog.
                return message == DM_GETDEFID ? static_cast<BOOL>(MAKELPARAM(IDCANCEL, DC_HASDEFID))
                                              : 0;
            };
            Press(edit, Qt::Key_Return);
            EXPECT_EQ(CommandsFrom(IDCANCEL),
                      (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
        },
        0, 0, "KEYS_DIALOG");
}

// ---- Buttons --------------------------------------------------------------------------

TEST_F(WindowedDialog, ClickedButtonsNotifyAndRadioButtonsDoNotCheckThemselves) {
    RunTestDialog([](HWND dialog) {
        HWND radio = GetDlgItem(dialog, kRadio);
        auto* button = static_cast<QAbstractButton*>(host::testing::WidgetOf(radio));
        button->click();
        // A click notifies but leaves the mark off: setting it with BM_SETCHECK is the program's
        // part. A Qt button left to itself would have checked itself.
        EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), 0);
        EXPECT_EQ(CommandsFrom(kRadio), (std::vector<std::pair<int, int>>{{kRadio, BN_CLICKED}}));
        // WM_COMMAND carries the control's handle in the low word of lParam and the notification
        // code in the high word. The last message recorded is still the click, because BM_GETCHECK
        // goes to the control and not to the dialog's procedure.
        EXPECT_EQ(static_cast<HWND>(LOWORD(g_received.back().lParam)), radio);
        SendMessage(radio, BM_SETCHECK, 1, 0);
        EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), 1);
        button->click();
        EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), 1) << "a click changes no check mark";
        SendMessage(radio, BM_SETCHECK, 0, 0);
        EXPECT_FALSE(button->isChecked());

        static_cast<QAbstractButton*>(host::testing::WidgetOf(GetDlgItem(dialog, IDOK)))->click();
    });
    EXPECT_EQ(CommandsFrom(IDOK), (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}}));
    // The test does not set the flag itself, so it is the OK command that ended the dialog.
    EXPECT_TRUE(g_ended);
}

// ---- Edit field ------------------------------------------------------------------------

TEST_F(WindowedDialog, SettingTheTextNotifiesInsideTheCallAndNestedNotificationsFinishFirst) {
    // Records the order of entering and leaving the handler and of the calls around it; the order
    // is what this test is about.
    std::vector<std::string> trace;
    g_behaviour = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND && wParam == kEdit && HIWORD(lParam) == EN_CHANGE) {
            // Cut one trailing blank and write the text back, as a name
            // field does.
            std::string text = DlgText(dialog, kEdit);
            trace.push_back("in " + text);
            if (!text.empty() && text.back() == ' ') {
                text.pop_back();
                // This call enters the handler again before it returns. The nesting ends because
                // each level writes back a text one blank shorter, and a text without a trailing
                // blank is not written back.
                SetDlgItemText(dialog, kEdit, text.c_str());
            }
            // The text is this level's own copy, so an outer level still reports what it wrote,
            // not what the field holds by now.
            trace.push_back("out " + text);
            return 1;
        }
        return 0;
    };
    RunTestDialog([&](HWND dialog) {
        trace.push_back("set");
        SetDlgItemText(dialog, kEdit, "NAME  ");
        trace.push_back("returned");
        EXPECT_EQ(DlgText(dialog, kEdit), "NAME");
        // The same when the text is the same as before.
        SetDlgItemText(dialog, kEdit, "NAME");
    });
    // The text goes in with two blanks, so the handler is entered three times, with two, one and
    // no blanks, before it is left once. The outermost level leaves last with "NAME ", although
    // the field already holds "NAME". The last two entries come from setting an unchanged text,
    // which still notifies once.
    EXPECT_EQ(trace, (std::vector<std::string>{"set", "in NAME  ", "in NAME ", "in NAME",
                                               "out NAME", "out NAME", "out NAME ", "returned",
                                               "in NAME", "out NAME"}));
}

TEST_F(WindowedDialog, TypingNotifiesEachChangeAndTheLimitStopsOnlyTyping) {
    RunTestDialog([](HWND dialog) {
        HWND edit = GetDlgItem(dialog, kEdit);
        QWidget* widget = host::testing::WidgetOf(edit);
        SendMessage(edit, EM_LIMITTEXT, 12, 0);
        // The text is exactly 12 characters long, 8 and a dot and 3, so it fills the limit and
        // gives one notification per character.
        Type(widget, "abcdefgh.txt");
        EXPECT_EQ(DlgText(dialog, kEdit), "abcdefgh.txt");
        EXPECT_EQ(CommandsFrom(kEdit).size(), 12u);
        Type(widget, "x");
        EXPECT_EQ(DlgText(dialog, kEdit), "abcdefgh.txt") << "no 13th character";
        EXPECT_EQ(CommandsFrom(kEdit).size(), 12u) << "and no notification for it";

        // A text that the program sets is not cut; typing cannot make it longer,
        // but deleting works.
        SetDlgItemText(dialog, kEdit, "A_LONGER_NAME_THAN_TWELVE.TXT");
        EXPECT_EQ(DlgText(dialog, kEdit), "A_LONGER_NAME_THAN_TWELVE.TXT");
        Type(widget, "y");
        EXPECT_EQ(DlgText(dialog, kEdit), "A_LONGER_NAME_THAN_TWELVE.TXT");
        Press(widget, Qt::Key_Backspace);
        EXPECT_EQ(DlgText(dialog, kEdit), "A_LONGER_NAME_THAN_TWELVE.TX");
    });
}

TEST_F(WindowedDialog, TextsComeBackByteForByte) {
    // Bytes that are not UTF-8 survive a round trip through a control.
    const char raw[] = "R\xE9SUM\xE9.TXT";
    RunTestDialog([&](HWND dialog) {
        SetDlgItemText(dialog, kEdit, raw);
        EXPECT_EQ(DlgText(dialog, kEdit), raw);
        char shortBuffer[5];
        // The result counts the bytes copied without the null: five bytes of room give R, the byte
        // E9, S and U. A conversion to UTF-8 on the way would make two bytes of E9 and cut the
        // text earlier.
        EXPECT_EQ(GetDlgItemText(dialog, kEdit, shortBuffer, sizeof shortBuffer), 4);
        EXPECT_STREQ(shortBuffer, "R\xE9SU");
        // An id that no control has gives 0 and an empty string. The buffer still held the last
        // text, so it must be written to even in this case.
        EXPECT_EQ(GetDlgItemText(dialog, 999, shortBuffer, sizeof shortBuffer), 0);
        EXPECT_STREQ(shortBuffer, "");
    });
}

// ---- List box ----------------------------------------------------------------------------

TEST_F(WindowedDialog, SortedListIgnoresCaseAndProgrammaticSelectionIsQuiet) {
    RunTestDialog([](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        // Added out of order and in mixed case, so that neither the order of adding nor plain byte
        // order gives the expected result.
        for (const char* s : {"beta", "Alpha", "gamma", "ALPHA2", "[..]"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        std::vector<std::string> order;
        char buffer[32];
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            // LB_GETTEXT is given no buffer size, so the buffer must hold the longest entry and
            // its null. The length returned leaves the null out.
            LRESULT length = SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                         reinterpret_cast<LPARAM>(buffer));
            EXPECT_EQ(length, static_cast<LRESULT>(std::strlen(buffer)));
            order.push_back(buffer);
        }
        // Byte order would put "ALPHA2" before "Alpha" and "[..]" after both. With case ignored
        // "Alpha" is the start of "ALPHA2" and comes first. The bracket lies between the
        // upper-case and lower-case letters, so it leads only if letters are compared as lower
        // case.
        EXPECT_EQ(order, (std::vector<std::string>{"[..]", "Alpha", "ALPHA2", "beta", "gamma"}));
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 2, 0), 2);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
        // Index 9 is past the five entries. The call fails and also drops the selection at 2, as
        // the next line shows.
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
        EXPECT_TRUE(CommandsFrom(kList).empty()) << "programmatic changes do not notify";
    });
}

TEST_F(WindowedDialog, UserSelectionByArrowKeyAndDoubleClickNotify) {
    RunTestDialog([](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        for (const char* s : {"a", "b", "c"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        // Gives the arrow key a known starting point. Being set by the program, it adds nothing to
        // the notifications counted below.
        SendMessage(list, LB_SETCURSEL, 0, 0);
        auto* widget = static_cast<QListWidget*>(host::testing::WidgetOf(list));
        Press(widget, Qt::Key_Down);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(CommandsFrom(kList), (std::vector<std::pair<int, int>>{{kList, LBN_SELCHANGE}}));

        // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and
        // not to the list widget around it.
        QRect item = widget->visualItemRect(widget->item(2));
        QPoint at = item.center();
        QWidget* viewport = widget->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // A double click arrives as press, release, double click, release, so the list sees a full
        // single click first. The same release event serves for both.
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
        QApplication::sendEvent(viewport, &twice);
        QApplication::sendEvent(viewport, &release);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
        // The recording was not cleared, so the first entry is the arrow key's. The single click
        // adds the second change; the double click finds its item already selected and adds only
        // LBN_DBLCLK.
        EXPECT_EQ(CommandsFrom(kList),
                  (std::vector<std::pair<int, int>>{
                      {kList, LBN_SELCHANGE}, {kList, LBN_SELCHANGE}, {kList, LBN_DBLCLK}}));
    });
}

TEST_F(WindowedDialog, AListMayBeRefilledFromItsOwnNotification) {
    // As a directory list does when an entry is picked.
    int refills = 0;
    g_behaviour = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND && wParam == kList && HIWORD(lParam) == LBN_SELCHANGE) {
            HWND list = GetDlgItem(dialog, kList);
            // The entries are removed while the list is still handling the key that caused the
            // notification, so it must not rely on its old items afterwards. Emptying and
            // refilling must not report a selection change, or this handler would call itself
            // again.
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            for (const char* s : {"x", "y", "z"}) {
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            }
            ++refills;
            return 1;
        }
        return 0;
    };
    RunTestDialog([](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        for (const char* s : {"a", "b", "c"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        auto* widget = host::testing::WidgetOf(list);
        Press(widget, Qt::Key_Down);
        // The refilled list has lost its selection, and the second press must still select an
        // entry and notify.
        Press(widget, Qt::Key_Down);
        // Three entries and not more: the refill replaces the old ones rather than adding to them.
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    });
    // One refill for each of the two key presses, so the refill itself caused no further
    // notification.
    EXPECT_EQ(refills, 2);
}

}  // namespace
