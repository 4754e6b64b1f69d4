/*
 * Keeps one JSON object on disk with a member per service, and reads it afresh on each call
 * instead of caching it. find() checks a member before handing it out; save() and forget() load
 * the whole object, change one member and pass the new text to write(), which replaces the file in
 * one step. The other services' accounts therefore survive a change to one. No lock protects the
 * span from load to write, so calls that change the file must not overlap.
 */
#include "RankingAccounts.h"

#include <engine/base/Log.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace desktop {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// The whole file as a JSON object, or an empty object (with a log line when the file
// exists but is not one).
rapidjson::Document load(const std::string& path) {
    // An object rather than a null value, because FindMember, AddMember and RemoveMember assert
    // that they work on an object. A missing file takes this way too, without a log line.
    rapidjson::Document doc(rapidjson::kObjectType);
    std::ifstream in(path, std::ios::binary);
    if (!in) return doc;
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    rapidjson::Document parsed;
    parsed.Parse(body.data(), body.size());
    if (parsed.HasParseError() || !parsed.IsObject()) {
        engine::log("Ranking: '%s' does not hold accounts; a new account will be made",
                    path.c_str());
        return doc;
    }
    return parsed;
}

}  // namespace

// A failed stat, as when no file exists yet, changes nothing, since write() creates the file with
// the right mode. The mask drops the file type bits: a regular file of mode 0100644 gives 0644,
// which differs from 0600 and is changed.
RankingAccounts::RankingAccounts(std::string filePath) : filePath_(std::move(filePath)) {
    struct stat st {};
    if (::stat(filePath_.c_str(), &st) == 0 && (st.st_mode & 0777) != kOwnerOnly) {
        if (::chmod(filePath_.c_str(), kOwnerOnly) == 0) {
            engine::log("Ranking: '%s' was readable by others; now only by you", filePath_.c_str());
        } else {
            engine::log("Ranking: cannot make '%s' private: %s", filePath_.c_str(),
                        std::strerror(errno));
        }
    }
}

std::optional<RankingAccounts::Account> RankingAccounts::find(const std::string& service) const {
    const rapidjson::Document doc = load(filePath_);
    const auto it = doc.FindMember(service.c_str());
    if (it == doc.MemberEnd() || !it->value.IsObject()) return std::nullopt;
    const rapidjson::Value& v = it->value;
    const auto player = v.FindMember("player");
    const auto token = v.FindMember("token");
    const auto name = v.FindMember("name");
    // The types are tested before the getters run, as GetInt64 and GetString assert on another
    // type. An empty token must be caught here because all_of below is true for an empty range. A
    // missing name is accepted and stays "".
    if (player == v.MemberEnd() || !player->value.IsInt64() || token == v.MemberEnd() ||
        !token->value.IsString() || token->value.GetStringLength() == 0) {
        return std::nullopt;
    }
    // Only hex goes into an Authorization header: an edited file cannot add a header line.
    const std::string_view tokenText(token->value.GetString(), token->value.GetStringLength());
    if (!std::all_of(tokenText.begin(), tokenText.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        engine::log("Ranking: the account in '%s' has a damaged token; a new account will be made",
                    filePath_.c_str());
        return std::nullopt;
    }
    Account account;
    account.player = player->value.GetInt64();
    account.token = token->value.GetString();
    if (name != v.MemberEnd() && name->value.IsString()) account.name = name->value.GetString();
    return account;
}

bool RankingAccounts::save(const std::string& service, const Account& account) {
    rapidjson::Document doc = load(filePath_);
    auto& a = doc.GetAllocator();
    // The literal keys are only referenced, while token, name and service are copied into the
    // document's allocator.
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("player", static_cast<int64_t>(account.player), a);
    entry.AddMember("token", rapidjson::Value(account.token.c_str(), a), a);
    entry.AddMember("name", rapidjson::Value(account.name.c_str(), a), a);
    // AddMember does not look for duplicates: without the removal the object would hold the key
    // twice, and FindMember would return the older account.
    doc.RemoveMember(service.c_str());
    doc.AddMember(rapidjson::Value(service.c_str(), a), entry, a);
    rapidjson::StringBuffer out;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    return write(std::string(out.GetString(), out.GetSize()) + "\n");
}

void RankingAccounts::forget(const std::string& service) {
    rapidjson::Document doc = load(filePath_);
    // With no such member the file is left untouched.
    if (!doc.RemoveMember(service.c_str())) return;
    rapidjson::StringBuffer out;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    write(std::string(out.GetString(), out.GetSize()) + "\n");
}

// Writes the text to a side file and renames it over the real one. Until the rename succeeds the
// old file stays as it was, and on failure the side file is removed.
bool RankingAccounts::write(const std::string& json) const {
    // In the same directory, since rename() cannot cross file systems. One left by a crash is
    // unlinked first, or O_EXCL would make the open fail.
    const std::string temp = filePath_ + ".new";
    ::unlink(temp.c_str());
    // Created 0600 from the start: the token is never readable by others, even briefly.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) {
        engine::log("Ranking: cannot write '%s': %s", temp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = true;
    // write() may take only a part: of 300 bytes it might accept 200, and the next turn sends the
    // 100 from offset 200. An EINTR leaves done unchanged and tries again.
    for (std::size_t done = 0; ok && done < json.size();) {
        const ssize_t n = ::write(fd, json.data() + done, json.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            ok = false;
        }
    }
    // Flushed before the rename, so that after a power loss the real name does not point at
    // contents that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when ok is already false.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), filePath_.c_str()) == 0) return true;
    engine::log("Ranking: cannot save the account in '%s': %s", filePath_.c_str(),
                std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
}

}  // namespace desktop
