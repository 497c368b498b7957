// Directory listings in list boxes and reading the picked entry back, on a
// temporary directory mapped as drive C:.
#include <unistd.h>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "host/drives.h"
#include "support/testsupport.h"

using namespace guitest;
using testsupport::MakeDir;
using testsupport::WriteFile;

namespace {

// Checks DlgDirList, which enters the directory named and fills a list box from it, and
// DlgDirSelect, which turns the picked entry back into a name. The fixture lays out a small tree
// on drive C: and opens a dialog with a file list, a directory list and a line for the current
// directory. List runs a listing and Entries reads the box back. The current directory, the lists
// and the line carry over between calls in a test, so the order of its steps matters.
constexpr UINT kDirsAndDrives = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

class WindowedDirList : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterResources(&kResources);
        for (const char* name : {"A.TXT", "b.txt", "c.doc", "README", "REPORT.TXT", "notes.Txt"}) {
            WriteFile(OnC(name), "x");
        }
        MakeDir(OnC("DOCS/SUB"));
        // A directory whose name looks like a text file: *.TXT has to leave it out of the file
        // list, yet find it when directories are asked for.
        MakeDir(OnC("texts.txt"));
        WriteFile(OnC("DOCS/LETTER.TXT"), "x");
        dialog = BWCCCreateDialog(kInstance, "DIR_DIALOG", 0, RecordingProc);
        ASSERT_TRUE(dialog);
    }

    // Reads the texts in the order the list shows them. Both lists have LBS_SORT, which here puts
    // notes.Txt before README whatever their case.
    std::vector<std::string> Entries(int listId) const {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, listId);
        char buffer[256];
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            SendMessage(list, LB_GETTEXT, static_cast<host::WPARAM>(i),
                        reinterpret_cast<LPARAM>(buffer));
            out.push_back(buffer);
        }
        return out;
    }

    // Lists `given` with the attributes; returns the listing's result.
    int List(const std::string& given, int listId, UINT attributes, std::string* left = nullptr) {
        // DlgDirList writes into the text it is given, taking the place off and leaving the
        // pattern, so it gets a copy that `left` can hand back.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s", given.c_str());
        int result = DlgDirList(dialog, buffer, listId, kLine, attributes);
        if (left != nullptr) {
            *left = buffer;
        }
        return result;
    }

    HWND dialog = 0;
};

using Names = std::vector<std::string>;

TEST_F(WindowedDirList, FilesMatchingThePatternWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        Names files;
    };
    // README has no dot, yet *.* and the empty pattern take it, while *. takes only names without
    // an extension.
    const Case cases[] = {
        {"*.TXT", {"A.TXT", "b.txt", "notes.Txt", "REPORT.TXT"}},
        {"*.txt", {"A.TXT", "b.txt", "notes.Txt", "REPORT.TXT"}},
        {"", {"A.TXT", "b.txt", "c.doc", "notes.Txt", "README", "REPORT.TXT"}},
        {"*.*", {"A.TXT", "b.txt", "c.doc", "notes.Txt", "README", "REPORT.TXT"}},
        {"?.TXT", {"A.TXT", "b.txt"}},
        {"REPORT.TX?", {"REPORT.TXT"}},
        {"readme", {"README"}},
        {"R*", {"README", "REPORT.TXT"}},
        {"*.", {"README"}},
        {"Z*.*", {}},
    };
    for (const Case& c : cases) {
        std::string left;
        // Z*.* finds nothing and still succeeds: the result tells whether the place could be
        // entered, not whether a name matched.
        EXPECT_TRUE(List(c.pattern, kList, DDL_READWRITE, &left));
        EXPECT_EQ(Entries(kList), c.files) << c.pattern;
        EXPECT_EQ(left, c.pattern) << "a pattern without a place is left as it was";
        EXPECT_EQ(DlgText(dialog, kLine), "C:\\");
    }
    EXPECT_TRUE(CommandsFrom(kList).empty()) << "a listing does not notify";
}

TEST_F(WindowedDirList, DirectoriesAndDrivesWithTheParentBelowTheRoot) {
    MakeDir(OnC("OTHER"));
    MapDrive('D', drive.path() + "/OTHER");
    EXPECT_TRUE(List("*.*", kDirList, kDirsAndDrives));
    EXPECT_EQ(Entries(kDirList), (Names{"[-c-]", "[-d-]", "[DOCS]", "[OTHER]", "[texts.txt]"}))
        << "no [..] at a root, no files";
    EXPECT_TRUE(List("*.TXT", kDirList, kDirsAndDrives));
    EXPECT_EQ(Entries(kDirList), (Names{"[-c-]", "[-d-]", "[texts.txt]"}))
        << "directories match the pattern; drives always come";

    std::string left;
    // With nothing after the backslash the whole text is the place: DOCS is entered, everything in
    // it is listed and an empty pattern is left.
    EXPECT_TRUE(List("DOCS\\", kDirList, kDirsAndDrives, &left));
    EXPECT_EQ(CurrentDosDirectory(), "C:\\DOCS");
    EXPECT_EQ(DlgText(dialog, kLine), "C:\\DOCS");
    EXPECT_EQ(left, "");
    EXPECT_EQ(Entries(kDirList), (Names{"[-c-]", "[-d-]", "[..]", "[SUB]"}));
    EXPECT_TRUE(List("*.TXT", kDirList, kDirsAndDrives));
    EXPECT_EQ(Entries(kDirList), (Names{"[-c-]", "[-d-]"})) << "[..] matches no such pattern";
    EXPECT_TRUE(List("", kList, DDL_READWRITE));
    EXPECT_EQ(Entries(kList), (Names{"LETTER.TXT"}));

    EXPECT_TRUE(List("..\\", kDirList, kDirsAndDrives));
    EXPECT_EQ(DlgText(dialog, kLine), "C:\\");
    EXPECT_TRUE(List("d:", kDirList, kDirsAndDrives));
    EXPECT_EQ(DlgText(dialog, kLine), "D:\\");
}

TEST_F(WindowedDirList, APatternWithAPlaceMakesItCurrentAndLeavesThePatternAlone) {
    std::string left;
    EXPECT_TRUE(List("DOCS\\*.TXT", kList, DDL_READWRITE, &left));
    EXPECT_EQ(left, "*.TXT");
    EXPECT_EQ(CurrentDosDirectory(), "C:\\DOCS");
    EXPECT_EQ(Entries(kList), (Names{"LETTER.TXT"}));
    EXPECT_TRUE(List("C:\\*.doc", kList, DDL_READWRITE, &left));
    EXPECT_EQ(left, "*.doc");
    EXPECT_EQ(Entries(kList), (Names{"c.doc"}));
    EXPECT_EQ(CurrentDosDirectory(), "C:\\");

    // A place that cannot be entered changes nothing at all.
    for (const char* bad : {"NOPE\\*.*", "Q:*.*", "A.TXT\\*.*"}) {
        // The three fail differently: a missing directory, a drive that is not mapped, and a file
        // where a directory is needed. The earlier listing of c.doc has to survive each.
        EXPECT_FALSE(List(bad, kList, DDL_READWRITE, &left)) << bad;
        EXPECT_EQ(left, bad);
        EXPECT_EQ(CurrentDosDirectory(), "C:\\");
        EXPECT_EQ(Entries(kList), (Names{"c.doc"}));
        EXPECT_EQ(DlgText(dialog, kLine), "C:\\");
    }
}

TEST_F(WindowedDirList, NamesThatCannotComeBackAreNotListed) {
    ASSERT_EQ(symlink(OnC("A.TXT").c_str(), OnC("LINK.TXT").c_str()), 0);
    ASSERT_EQ(symlink(OnC("DOCS").c_str(), OnC("DIRLINK").c_str()), 0);
    // Legal in a host file name, but DOS takes a backslash as a separator and a colon as the end
    // of a drive.
    WriteFile(OnC("back\\slash.txt"), "x");
    WriteFile(OnC("co:lon.txt"), "x");
    // As list entries these two names would read back as a drive and as a directory, since
    // brackets are what marks those.
    WriteFile(OnC("[-z-]"), "x");
    WriteFile(OnC("[DOCS]"), "x");
    WriteFile(OnC(std::string(120, 'L') + ".TXT"), "x");
    EXPECT_TRUE(List("*.*", kList, DDL_READWRITE));
    EXPECT_EQ(Entries(kList),
              (Names{"A.TXT", "b.txt", "c.doc", "notes.Txt", "README", "REPORT.TXT"}));
    EXPECT_TRUE(List("*.*", kDirList, kDirsAndDrives));
    EXPECT_EQ(Entries(kDirList), (Names{"[-c-]", "[DOCS]", "[texts.txt]"}));
}

TEST_F(WindowedDirList, SelectReadsBackFilesDirectoriesAndDrives) {
    // This has to come first: it makes DOCS current, and the file list below is then filled from
    // there.
    List("DOCS\\", kDirList, kDirsAndDrives);
    List("*.*", kList, DDL_READWRITE);
    struct Case {
        int list;
        const char* entry;
        const char* read;
        BOOL place;
    };
    const Case cases[] = {
        {kDirList, "[..]", "..\\", 1},
        {kDirList, "[SUB]", "SUB\\", 1},
        {kDirList, "[-c-]", "c:", 1},
        {kList, "LETTER.TXT", "LETTER.TXT", 0},
    };
    for (const Case& c : cases) {
        HWND list = GetDlgItem(dialog, c.list);
        int index = -1;
        auto entries = Entries(c.list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == c.entry) {
                index = static_cast<int>(i);
            }
        }
        ASSERT_GE(index, 0) << c.entry;
        SendMessage(list, LB_SETCURSEL, static_cast<host::WPARAM>(index), 0);
        char buffer[110] = "unchanged";
        EXPECT_EQ(DlgDirSelect(dialog, buffer, c.list), c.place) << c.entry;
        EXPECT_STREQ(buffer, c.read);
        // An entry that does not fit its buffer is never cut.
        char small[4] = "abc";
        // Counts the closing zero, so one less is too small: "c:" needs 3 and is given 2.
        // LETTER.TXT needs 11, but the size is held to the 4 bytes that `small` has.
        int need = static_cast<int>(std::strlen(c.read)) + 1;
        EXPECT_EQ(DlgDirSelectEx(dialog, small, std::min(need - 1, 4), c.list), 0);
        EXPECT_STREQ(small, "") << c.entry;
    }
    // Nothing selected: nothing read.
    SendMessage(GetDlgItem(dialog, kList), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    char buffer[110] = "unchanged";
    // An empty selection leaves the buffer alone, unlike the short buffer above, which comes back
    // emptied.
    EXPECT_EQ(DlgDirSelect(dialog, buffer, kList), 0);
    EXPECT_STREQ(buffer, "unchanged");
}

}  // namespace
