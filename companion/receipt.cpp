#include "companion/receipt.h"

#include <cstdio>

#include "companion/sha256.h"
#include "host/replace.h"

namespace companion {

std::string Iso8601Utc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto days = floor<std::chrono::days>(seconds);
    const year_month_day date{days};
    const hh_mm_ss<std::chrono::seconds> time{seconds - days};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

namespace {

std::string Now() { return Iso8601Utc(std::chrono::system_clock::now()); }

}  // namespace

Receipt::Receipt(std::string path) : path_(std::move(path)), start_(Now()) {}

bool Receipt::Check(std::string& problem) const { return host::CanReplaceWhole(path_, problem); }

std::size_t Receipt::Add(const std::string& kind, JsonObject fields, const std::string& outcome,
                         std::optional<std::string> cause, unsigned long long fileSystem) {
    records_.push_back(
        Record{kind, Now(), std::move(fields), outcome, std::move(cause), fileSystem});
    return records_.size() - 1;
}

void Receipt::SetJournalCleared(unsigned long long fileSystem, bool cleared) {
    journalCleared_[fileSystem] = cleared;
}

std::string Receipt::Text(const JsonObject& summary) const {
    std::string text;
    std::map<std::string, long long> counts;
    for (const Record& record : records_) {
        JsonObject line;
        line.Text("kind", record.kind).Text("time", record.time).Merge(record.fields);
        const auto told = journalCleared_.find(record.fileSystem);
        if (line.Has("journal_cleared") && record.fileSystem != 0 &&
            told != journalCleared_.end()) {
            line.Bool("journal_cleared", told->second);
        }
        line.Text("outcome", record.outcome);
        if (record.cause) {
            line.Text("cause", *record.cause);
        } else {
            line.Null("cause");
        }
        text += line.Encode() + "\n";
        ++counts[record.outcome];
    }
    JsonObject outcomes;
    for (const auto& count : counts) {
        outcomes.Number(count.first, count.second);
    }
    JsonObject last;
    last.Bool("summary", true)
        .Merge(summary)
        .Text("start", start_)
        .Text("end", Now())
        .Number("records", static_cast<long long>(records_.size()))
        .Raw("outcomes", outcomes.Encode());
    return text + last.Encode() + "\n";
}

bool Receipt::Write(const JsonObject& summary, std::string& problem) const {
    return host::ReplaceWhole(path_, Text(summary), problem);
}

JsonObject FileFields(const FileFacts& facts) {
    JsonObject fields;
    fields.Text("name_sha256", Sha256Hex(facts.name));
    if (facts.withName) {
        fields.Text("name", facts.name);
    }
    fields.Text("level", facts.level);
    if (facts.examined) {
        fields.Number("bytes", facts.reach.size);
    } else {
        fields.Null("bytes");
    }
    fields.Bool("overwritten", false);
    fields.Null("verify");
    if (facts.examined && !facts.reach.fileSystemType.empty()) {
        fields.Text("filesystem", facts.reach.fileSystemType);
    } else {
        fields.Null("filesystem");
    }
    switch (facts.examined ? facts.reach.rotational : host::Rotational::Unknown) {
        case host::Rotational::Yes:
            fields.Bool("rotational", true);
            break;
        case host::Rotational::No:
            fields.Bool("rotational", false);
            break;
        case host::Rotational::Unknown:
            fields.Null("rotational");
            break;
    }
    fields.Null("journal_cleared");
    return fields;
}

}  // namespace companion
