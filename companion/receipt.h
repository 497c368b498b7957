// The receipt of a run (--receipt FILE): one JSON object per line for each
// thing the run did, then one summary object, written whole at the end of
// the run as a new file renamed over FILE. Records are kept in memory until
// then, so that a record can still change when the end of what it tells
// is known only later (a file whose name waits for its overwrite to reach
// the disk).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "companion/json.h"
#include "host/reach.h"

namespace companion {

// A time as ISO 8601 in UTC, to the second: "2027-01-01T00:31:12Z".
std::string Iso8601Utc(std::chrono::system_clock::time_point when);

class Receipt {
public:
    struct Record {
        std::string kind;  // "file", "entry", "free_space", "clear_journal", ...
        std::string time;  // when the run reached it
        JsonObject fields;
        std::string outcome;               // "removed", "kept", ...
        std::optional<std::string> cause;  // why, for what did not go as asked
        // The file system it was on (OverwriteReach::fileSystem), 0 for none:
        // a record with the member "journal_cleared" gets the verdict told
        // for that file system (SetJournalCleared), else null.
        unsigned long long fileSystem = 0;
    };

    // The receipt to be put at the host path `path`.
    explicit Receipt(std::string path);
    const std::string& path() const { return path_; }

    // Whether the receipt can be written where it is to go, asked before
    // anything is done; else false with the cause.
    bool Check(std::string& problem) const;

    // Adds a record, timed now, and returns its number for At.
    std::size_t Add(const std::string& kind, JsonObject fields, const std::string& outcome,
                    std::optional<std::string> cause = std::nullopt,
                    unsigned long long fileSystem = 0);
    Record& At(std::size_t number) { return records_.at(number); }
    std::size_t size() const { return records_.size(); }

    // Whether the journal of the file system was cleared at the end of the
    // run; records on a file system never told keep null.
    void SetJournalCleared(unsigned long long fileSystem, bool cleared);

    // The receipt's text: the records, then the summary: `summary`'s members
    // (the tool, its version, the level) with "summary": true, the run's
    // start and end and the count of records per outcome.
    std::string Text(const JsonObject& summary) const;
    // Writes Text(summary) to the receipt's place; false with the cause.
    bool Write(const JsonObject& summary, std::string& problem) const;

private:
    std::string path_;
    std::string start_;
    std::vector<Record> records_;
    std::map<unsigned long long, bool> journalCleared_;
};

// What a receipt tells of a file wiped, as far as it is known before the
// wipe: the receipt holds its name only when asked (a list of the names
// wiped would itself tell what they were); the SHA-256 of the name as
// given is always there, to match a name against.
struct FileFacts {
    std::string name;  // as given
    bool withName = false;
    const char* level = "";  // "confidential", "secret", "topsecret"
    bool examined = false;   // whether `reach` was found
    host::OverwriteReach reach;
};
// The fields of a file's record: name_sha256 (and name), level, bytes,
// overwritten (false until told), verify (null until told, and when not
// asked), filesystem, rotational, journal_cleared (null).
JsonObject FileFields(const FileFacts& facts);

}  // namespace companion
