// The entries of a drop: a URI list as a file manager sends it, dropped on
// a real window that accepts files (offscreen), and read back with the
// Drag* calls at several buffer sizes. Besides the sanitizers' checks: the
// lengths the calls report agree, and every copy ends within its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>

#include "host/drives.h"
#include "host/gui/testing_qt.h"
#include "host/host.h"
#include "host/testing.h"

using namespace host;

namespace {

// A broken rule: says which, and stops as a crash for the fuzzer.
void Fail(int line) {
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}
#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

HWND g_window = 0;
int g_drops = 0;

LRESULT DropWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DROPFILES) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    ++g_drops;
    auto drop = static_cast<HDROP>(wParam);
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        for (UINT size : {length + 1, length, 1u, 13u}) {
            std::vector<char> buffer(size > 0 ? size : 1);
            UINT copied = DragQueryFile(drop, i, buffer.data(), size);
            Check(copied == (length < size ? length : (size > 0 ? size - 1 : 0)));
            Check(size == 0 || buffer[copied] == '\0');
        }
    }
    Check(DragQueryFile(drop, count, nullptr, 0) == 0);
    POINT point;
    DragQueryPoint(drop, &point);
    DragFinish(drop);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/tirvane-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    std::string root = pattern;
    mkdir((root + "/DOCS").c_str(), 0700);
    MapDrive('D', root);
    WNDCLASS wc{};
    wc.lpfnWndProc = DropWindowProc;
    wc.lpszClassName = "FuzzDropTarget";
    RegisterClass(&wc);
    g_window = CreateWindow("FuzzDropTarget", "Target", WS_OVERLAPPEDWINDOW, 0, 0, 250, 150, 0, 0,
                            HINSTANCE{1}, nullptr);
    Check(g_window != 0);
    ShowWindow(g_window, SW_SHOW);
    DragAcceptFiles(g_window, 1);
    host::testing::ProcessEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* main = qobject_cast<QMainWindow*>(host::testing::WidgetOf(g_window));
    Check(main != nullptr);
    std::unique_ptr<QMimeData> mime(new QMimeData());
    mime->setData(QStringLiteral("text/uri-list"),
                  QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QPoint at = main->centralWidget() != nullptr ? main->centralWidget()->geometry().center()
                                                 : QPoint(10, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &enter);
    if (!enter.isAccepted()) {
        return 0;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &drop);
    int before = g_drops;
    host::testing::ProcessEvents();
    Check(g_drops == before + (drop.isAccepted() ? 1 : 0));
    return 0;
}
