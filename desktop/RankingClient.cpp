/*
 * Talks to the ranking service over HTTP and turns whatever comes back into a Reply the caller can
 * act on. Each request method builds a path and, for a POST, a JSON body, makes one blocking
 * httplib call and hands the result to sort, which fills in status, error and outcome and parses
 * the expected answer. The method then checks the fields it needs and goes through malformed when
 * one is missing or out of range, so its output can be relied on after Ok. parseUrl comes before
 * all this: it normalises the address from which the constructor builds the httplib client.
 */
#include "RankingClient.h"

#include <ranking/Rules.h>

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <charconv>
#include <cmath>

namespace desktop {

namespace {

constexpr const char* kJson = "application/json";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// The cast is needed because std::isalnum is undefined for negative values, which bytes above 0x7F
// become where char is signed. Colons, brackets, '@' and '/' are refused here, and through that
// user info, paths and IPv6 literals in parseUrl.
bool hostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Whole seconds and the rest in microseconds, as httplib takes them.
void splitSeconds(double sec, time_t& whole, time_t& micro) {
    // 2.5 becomes 2 seconds and 500000 microseconds. The fraction is rounded rather than cut, as
    // its binary form may lie just below the value meant.
    whole = static_cast<time_t>(sec);
    micro = static_cast<time_t>(std::lround((sec - static_cast<double>(whole)) * 1e6));
}

// The writer escapes quotes and control characters, so a player's name cannot end its JSON string
// early.
std::string jsonBody(const rapidjson::Document& doc) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    return std::string(out.GetString(), out.GetSize());
}

// The service's error code out of {"error": {"code": …}}, or "" when the body has none.
std::string errorCode(const std::string& body) {
    // Accepts any body, even an empty one or an HTML page: those give "", and sort falls back to
    // the status number. Each object check precedes its FindMember because RapidJSON asserts on a
    // member lookup in anything else.
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    if (doc.HasParseError() || !doc.IsObject()) return {};
    const auto error = doc.FindMember("error");
    if (error == doc.MemberEnd() || !error->value.IsObject()) return {};
    const auto code = error->value.FindMember("code");
    return code != error->value.MemberEnd() && code->value.IsString() ? code->value.GetString()
                                                                      : std::string();
}

// A number with a fraction, or one beyond 64 bits, fails IsInt64 and counts as missing. On false,
// out keeps its old value.
bool intMember(const rapidjson::Value& object, const char* name, long long& out) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsInt64()) return false;
    out = it->value.GetInt64();
    return true;
}

// out may already be overwritten when the range check fails, so it means something only after
// true.
bool scoreMember(const rapidjson::Value& object, const char* name, long long& out) {
    // Above the board's highest score it is not the API's answer.
    return intMember(object, name, out) && ranking::isValidScore(out);
}

// What goes into an Authorization header: hex, nothing that could end the line.
bool plausibleToken(std::string_view token) {
    if (token.empty() || token.size() > 256) return false;
    for (const char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The upper bound keeps the cast lossless: 1'000'000'000 still fits a 32-bit int.
bool rankMember(const rapidjson::Value& object, int& out) {
    long long rank = 0;
    if (!intMember(object, "rank", rank) || rank < 1 || rank > 1'000'000'000) return false;
    out = static_cast<int>(rank);
    return true;
}

// What went wrong when nothing came back, for the log.
std::string noAnswer(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection:
            return "could not connect";
        case httplib::Error::ConnectionTimeout:
            return "no connection within the timeout";
        case httplib::Error::Read:
            return "no answer within the timeout";
        case httplib::Error::Write:
            return "could not send the request";
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification:
            return "no trusted TLS connection (" + httplib::to_string(error) + ")";
        case httplib::Error::Canceled:
            return "broken off";
        default:
            return "no answer (" + httplib::to_string(error) + ")";
    }
}

// Sorts an answer. Ok only for the expected status with a body that parses as JSON
// into doc; a success that is not the API's is Unavailable (a proxy's page, say).
RankingClient::Reply sort(const httplib::Result& result, int okStatus, rapidjson::Document& doc) {
    // Starts out as Unavailable with status 0, so a path below that sets no outcome tells the
    // caller to try later.
    RankingClient::Reply reply;
    if (!result) {
        reply.error = noAnswer(result.error());
        return reply;
    }
    reply.status = result->status;
    if (reply.status == okStatus) {
        // Any JSON value passes, a bare number or an array included; the callers check for the
        // type they need.
        doc.Parse(result->body.data(), result->body.size());
        if (doc.HasParseError()) {
            reply.error = "the answer is not JSON";
        } else {
            reply.outcome = RankingClient::Outcome::Ok;
        }
        return reply;
    }
    // A success status other than the expected one lands here too: a 200 where signUp wants 201,
    // with no error object, becomes Unavailable with "status 200".
    reply.error = errorCode(result->body);
    if (reply.error.empty()) reply.error = "status " + std::to_string(reply.status);
    switch (reply.status) {
        case 400:
        case 404:
        case 405:
        case 413:
            reply.outcome = RankingClient::Outcome::Refused;
            break;
        case 401:
            reply.outcome = RankingClient::Outcome::Unauthorized;
            break;
        case 429: {
            const std::string wait = result->get_header_value("Retry-After");
            int sec = 0;
            const auto [ptr, ec] = std::from_chars(wait.data(), wait.data() + wait.size(), sec);
            // The whole header has to be one positive integer: "30" is taken as 30, while "30s",
            // "0", an HTTP date or a missing header leave retryAfterSec at 0.
            if (ec == std::errc() && ptr == wait.data() + wait.size() && sec > 0) {
                reply.retryAfterSec = sec;
            }
            break;
        }
        default:
            break;  // 5xx and anything unexpected: try again later
    }
    return reply;
}

// An Ok reply whose body lacked what the API promises becomes Unavailable.
RankingClient::Reply malformed(RankingClient::Reply reply) {
    // The status is left as it came, so such a reply can show 200 together with Unavailable.
    reply.outcome = RankingClient::Outcome::Unavailable;
    reply.error = "the answer lacks the API's fields";
    return reply;
}

}  // namespace

std::string RankingServerUrl::base() const {
    return scheme + "://" + host + ":" + std::to_string(port);
}

std::optional<RankingServerUrl> RankingClient::parseUrl(std::string_view url) {
    RankingServerUrl parsed;
    if (startsWithNoCase(url, "http://")) {
        parsed.scheme = "http";
        parsed.port = 80;
        url.remove_prefix(7);
    } else if (startsWithNoCase(url, "https://")) {
        parsed.scheme = "https";
        parsed.port = 443;
        url.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    // Takes off a single slash; a second one or a path stays and fails the port or host check
    // below.
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    std::string_view host = url;
    if (const std::size_t colon = url.rfind(':'); colon != std::string_view::npos) {
        host = url.substr(0, colon);
        const std::string_view port = url.substr(colon + 1);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit without an error, so the end pointer has to be
        // compared as well: "80/x" would otherwise pass as 80. "host:" fails on the empty port.
        if (port.empty() || ec != std::errc() || ptr != port.data() + port.size() || value < 1 ||
            value > 65535) {
            return std::nullopt;
        }
        parsed.port = value;
    }
    // 253 is the longest host name DNS allows in text form.
    if (host.empty() || host.size() > 253) return std::nullopt;
    for (const char c : host) {
        if (!hostCharacter(c)) return std::nullopt;
    }
    parsed.host.assign(host);
    // Host names ignore case; folding them keeps two spellings of one server from getting separate
    // base() keys.
    for (char& c : parsed.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return parsed;
}

RankingClient::RankingClient(const RankingServerUrl& url, Timeouts timeouts)
    : http_(std::make_unique<httplib::Client>(url.base())) {
    time_t sec = 0;
    time_t usec = 0;
    splitSeconds(timeouts.connectSec, sec, usec);
    http_->set_connection_timeout(sec, usec);
    splitSeconds(timeouts.readSec, sec, usec);
    http_->set_read_timeout(sec, usec);
    splitSeconds(timeouts.writeSec, sec, usec);
    http_->set_write_timeout(sec, usec);
    // The service's answers are small; one connection per request keeps a dead one from
    // costing a retry.
    http_->set_keep_alive(false);
}

// Defined here, where httplib::Client is a complete type; the header merely declares it, and
// unique_ptr needs the full type to delete it.
RankingClient::~RankingClient() = default;

void RankingClient::stop() { http_->stop(); }

RankingClient::Reply RankingClient::signUp(const std::string& name, Account& account) {
    rapidjson::Document body(rapidjson::kObjectType);
    body.AddMember("name", rapidjson::Value(name.c_str(), body.GetAllocator()),
                   body.GetAllocator());
    rapidjson::Document doc;
    Reply reply = sort(http_->Post("/v1/players", jsonBody(body), kJson), 201, doc);
    if (reply.outcome != Outcome::Ok) return reply;
    long long player = 0;
    const auto token = doc.IsObject() ? doc.FindMember("token") : doc.MemberEnd();
    if (!doc.IsObject() || !intMember(doc, "player", player) || token == doc.MemberEnd() ||
        !token->value.IsString() ||
        !plausibleToken({token->value.GetString(), token->value.GetStringLength()})) {
        return malformed(reply);
    }
    // account is written after every check has passed, so a failed sign-up leaves the caller's old
    // account as it was. plausibleToken saw the full length and refuses a NUL, so the C string
    // copied below is the entire token.
    account.player = player;
    account.token = token->value.GetString();
    return reply;
}

// Read result only after Ok: best may already be written when a bad rank makes the reply
// malformed.
RankingClient::Reply RankingClient::submit(const std::string& token, int board, long long score,
                                           const std::string& id, Submitted& result) {
    rapidjson::Document body(rapidjson::kObjectType);
    // The cast picks a type RapidJSON has a constructor for; where int64_t is long, a long long
    // would match none of them exactly.
    body.AddMember("score", static_cast<int64_t>(score), body.GetAllocator());
    body.AddMember("id", rapidjson::Value(id.c_str(), body.GetAllocator()), body.GetAllocator());
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    rapidjson::Document doc;
    Reply reply = sort(http_->Post(("/v1/boards/" + std::to_string(board) + "/scores").c_str(),
                                   headers, jsonBody(body), kJson),
                       200, doc);
    if (reply.outcome != Outcome::Ok) return reply;
    if (!doc.IsObject() || !scoreMember(doc, "best", result.best) ||
        !rankMember(doc, result.rank)) {
        return malformed(reply);
    }
    return reply;
}

RankingClient::Reply RankingClient::top(int board, int limit, std::vector<Entry>& entries) {
    // Emptied before the request, so a failure does not leave the previous list behind.
    entries.clear();
    rapidjson::Document doc;
    Reply reply = sort(
        http_->Get(("/v1/boards/" + std::to_string(board) + "/top?limit=" + std::to_string(limit))
                       .c_str()),
        200, doc);
    if (reply.outcome != Outcome::Ok) return reply;
    if (!doc.IsArray()) return malformed(reply);
    for (const rapidjson::Value& row : doc.GetArray()) {
        Entry entry;
        const auto name = row.IsObject() ? row.FindMember("name") : row.MemberEnd();
        if (!row.IsObject() || !rankMember(row, entry.rank) ||
            !scoreMember(row, "score", entry.score) || name == row.MemberEnd() ||
            !name->value.IsString()) {
            // One bad row discards the rows already read; the caller gets a full list or none.
            entries.clear();
            return malformed(reply);
        }
        entry.name.assign(name->value.GetString(), name->value.GetStringLength());
        entries.push_back(std::move(entry));
        // Holds the limit on this side as well, should the service send more rows than asked for.
        if (static_cast<int>(entries.size()) >= limit) break;
    }
    return reply;
}

// As with submit, standing counts only after Ok, since rank is stored before score is checked.
RankingClient::Reply RankingClient::standing(int board, long long player, Standing& standing) {
    rapidjson::Document doc;
    Reply reply = sort(
        http_->Get(
            ("/v1/boards/" + std::to_string(board) + "/players/" + std::to_string(player)).c_str()),
        200, doc);
    if (reply.outcome != Outcome::Ok) return reply;
    if (!doc.IsObject() || !rankMember(doc, standing.rank) ||
        !scoreMember(doc, "score", standing.score)) {
        return malformed(reply);
    }
    return reply;
}

}  // namespace desktop
