// The help engine: finds the help file, shows its index or the topic of a
// keyword in one help window, and closes that window when asked to quit.
//
// A help file is plain UTF-8 text. "@topic Title" starts a topic, an optional
// "@keywords a; b" line lists its keywords, every other line is its text (a
// blank line starts a new paragraph). The first topic is the index. A line
// that is exactly another topic's title becomes a link to it.
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "host/gui/app.h"
#include "host/gui/windows.h"
#include "host/shell.h"
#include "host/testing.h"

namespace host {

using namespace gui;

namespace {

struct Topic {
    QString title;
    QStringList keywords;
    QStringList lines;
};

std::string g_helpDirectory;

// The help window: one topic at a time, its title in the caption. Links
// lead to other topics; Back (the link at the top, Alt+Left or Backspace)
// returns through the topics seen; Escape closes the window.
class HelpWindow : public QTextBrowser {
public:
    std::vector<Topic> topics;
    int shown = -1;
    // The topics seen before the one shown, the latest last.
    std::vector<int> history;

    HelpWindow() {
        setOpenLinks(false);
        resize(480, 420);
        connect(this, &QTextBrowser::anchorClicked, [this](const QUrl& url) {
            if (url.scheme() == QLatin1String("topic")) {
                Show(url.path().toInt());
            } else if (url.scheme() == QLatin1String("back")) {
                Back();
            }
        });
    }

    // Shows a topic; the one it replaces is remembered for Back.
    void Show(int index) {
        if (index < 0 || index >= static_cast<int>(topics.size())) {
            return;
        }
        if (shown >= 0 && shown != index) {
            history.push_back(shown);
        }
        Display(index);
    }

    void Back() {
        if (history.empty()) {
            return;
        }
        int previous = history.back();
        history.pop_back();
        Display(previous);
    }

    // A new help file read: topics are numbered afresh, so the old ones
    // seen cannot be gone back to.
    void Load(std::vector<Topic> newTopics) {
        bool same = newTopics.size() == topics.size();
        for (std::size_t i = 0; same && i < topics.size(); ++i) {
            same = topics[i].title == newTopics[i].title;
        }
        if (!same) {
            history.clear();
            shown = -1;
        }
        topics = std::move(newTopics);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        if ((e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier) ||
            (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::NoModifier)) {
            Back();
            return;
        }
        QTextBrowser::keyPressEvent(e);
    }

private:
    void Display(int index) {
        shown = index;
        setHtml(Render(index));
        const QString& title = topics[static_cast<std::size_t>(index)].title;
        setWindowTitle(index == 0 ? title : title + QStringLiteral(" - Tirvane Help"));
    }

    QString LinkTo(int index) const {
        return QStringLiteral("<a href=\"topic:%1\">%2</a>")
            .arg(index)
            .arg(topics[static_cast<std::size_t>(index)].title.toHtmlEscaped());
    }

    int TopicTitled(const QString& line, int except) const {
        for (int i = 0; i < static_cast<int>(topics.size()); ++i) {
            if (i != except && topics[static_cast<std::size_t>(i)].title == line.trimmed()) {
                return i;
            }
        }
        return -1;
    }

    QString Render(int index) const {
        const Topic& topic = topics[static_cast<std::size_t>(index)];
        QString html;
        if (!history.empty()) {
            html += QStringLiteral("<p><a href=\"back:\">&lt; Back</a></p>");
        }
        html += QStringLiteral("<h2>%1</h2>").arg(topic.title.toHtmlEscaped());
        QStringList paragraph;
        bool linked = false;
        auto flush = [&]() {
            if (!paragraph.isEmpty()) {
                html += QStringLiteral("<p>") + paragraph.join(QStringLiteral("<br>")) +
                        QStringLiteral("</p>");
                paragraph.clear();
            }
        };
        for (const QString& line : topic.lines) {
            if (line.trimmed().isEmpty()) {
                flush();
                continue;
            }
            int target = TopicTitled(line, index);
            if (target >= 0) {
                paragraph << LinkTo(target);
                linked = true;
            } else {
                paragraph << line.toHtmlEscaped();
            }
        }
        flush();
        if (index == 0 && !linked && topics.size() > 1) {
            html += QStringLiteral("<ul>");
            for (int i = 1; i < static_cast<int>(topics.size()); ++i) {
                html += QStringLiteral("<li>") + LinkTo(i) + QStringLiteral("</li>");
            }
            html += QStringLiteral("</ul>");
        }
        if (index != 0) {
            html += QStringLiteral("<p>") + LinkTo(0) + QStringLiteral("</p>");
        }
        return html;
    }
};

QPointer<HelpWindow>& Window() {
    static QPointer<HelpWindow> window;
    return window;
}

// The file's own name, without any DOS or host directory in front.
QString BaseName(const char* helpFile) {
    QString name = QString::fromUtf8(helpFile);
    qsizetype cut =
        std::max({name.lastIndexOf('\\'), name.lastIndexOf('/'), name.lastIndexOf(':')});
    return name.mid(cut + 1);
}

QString FindHelpFile(const char* helpFile) {
    QString name = BaseName(helpFile);
    if (name.isEmpty()) {
        return QString();
    }
    QStringList places;
    if (!g_helpDirectory.empty()) {
        places << QString::fromStdString(g_helpDirectory);
    } else {
        QString exe = QCoreApplication::applicationDirPath();
        places << exe << exe + QStringLiteral("/../share/tirvane") << QDir::currentPath();
    }
    for (const QString& place : places) {
        QDir dir(place);
        if (QFileInfo(dir.filePath(name)).isFile()) {
            return dir.filePath(name);
        }
        const QStringList found = dir.entryList(QStringList{name}, QDir::Files);
        if (!found.isEmpty()) {  // the name in another case
            return dir.filePath(found.first());
        }
    }
    return QString();
}

std::vector<Topic> ReadTopics(const QString& path) {
    std::vector<Topic> topics;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return topics;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith(QLatin1String("@topic "))) {
            topics.push_back(Topic{line.mid(7).trimmed(), {}, {}});
        } else if (topics.empty()) {
            continue;
        } else if (line.startsWith(QLatin1String("@keywords "))) {
            for (const QString& keyword : line.mid(10).split(';')) {
                if (!keyword.trimmed().isEmpty()) {
                    topics.back().keywords << keyword.trimmed();
                }
            }
        } else {
            topics.back().lines << line;
        }
    }
    return topics;
}

int TopicOfKeyword(const std::vector<Topic>& topics, const QString& keyword) {
    for (int i = 0; i < static_cast<int>(topics.size()); ++i) {
        for (const QString& k : topics[static_cast<std::size_t>(i)].keywords) {
            if (k.compare(keyword.trimmed(), Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
    }
    return -1;
}

}  // namespace

namespace gui {

void ResetHelp() {
    delete Window().data();
    Window() = nullptr;
    g_helpDirectory.clear();
}

}  // namespace gui

BOOL WinHelp(HWND requester, const char* helpFile, UINT command, const void* data) {
    if (command == HELP_QUIT) {
        if (Window()) {
            Bury(Window().data());
            Window() = nullptr;
        }
        return 1;
    }
    if (command != HELP_INDEX && command != HELP_KEY) {
        return 0;
    }
    if (helpFile == nullptr) {
        return 0;
    }
    EnsureApplication();
    QString path = FindHelpFile(helpFile);
    if (path.isEmpty()) {
        return 0;
    }
    std::vector<Topic> topics = ReadTopics(path);
    if (topics.empty()) {
        return 0;
    }
    int index = 0;
    if (command == HELP_KEY) {
        if (data == nullptr) {
            return 0;
        }
        index = TopicOfKeyword(topics, QString::fromUtf8(static_cast<const char*>(data)));
        if (index < 0) {
            return 0;
        }
    }
    if (!Window()) {
        Window() = new HelpWindow();
    }
    HelpWindow* window = Window();
    // The program's icon, as the window that asks carries it.
    if (auto wnd = Find<Wnd>(requester); wnd && wnd->widget) {
        window->setWindowIcon(wnd->widget->windowIcon());
    }
    window->Load(std::move(topics));
    window->Show(index);
    window->show();
    window->raise();
    window->activateWindow();
    return 1;
}

namespace testing {

std::string HelpShownTopic() {
    HelpWindow* window = Window();
    if (window == nullptr || !window->isVisible() || window->shown < 0 ||
        window->shown >= static_cast<int>(window->topics.size())) {
        return "";
    }
    return window->topics[static_cast<std::size_t>(window->shown)].title.toStdString();
}

void SetHelpDirectory(const std::string& path) { g_helpDirectory = path; }

}  // namespace testing
}  // namespace host
