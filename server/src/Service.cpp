/*
 * Turns HTTP requests for the ranking boards into calls on a Store and JSON answers. handle()
 * wraps route(), which charges the client's address, picks the endpoint by path and method, and
 * passes the request to the method behind it; what those throw becomes a 503 or a 500. Input is
 * checked before the store is asked to write. The state kept here is three rate limiters, by
 * address, by player and for sign-ups; players and scores live in the store.
 */
#include <rankd/Log.h>
#include <rankd/Service.h>
#include <rankd/Tokens.h>
#include <ranking/Rules.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

namespace rankd {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Longest path segment taken as a number: more digits are no board or player.
constexpr std::size_t kMaxIdDigits = 18;
// A larger limit is refused with a 400, not cut down to this.
constexpr int kMaxLimit = 100;
// Past any board there is; keeps the cast to int exact.
constexpr std::int64_t kMaxBoard = 1'000;
constexpr int kDefaultLimit = 10;

ApiResponse json(int status, const rapidjson::StringBuffer& buffer) {
    return ApiResponse{status, std::string(buffer.GetString(), buffer.GetSize()), {}};
}

void writeString(Writer& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// The parts after the leading slash, empty ones included: "/v1/players" gives two, "/v1/players/"
// a third that is empty, so route() does not match it. A path that does not start with a slash
// gives none. The views point into the caller's string, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> segments;
    if (path.empty() || path.front() != '/') return segments;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

// A path segment of plain decimal digits, or nullopt.
std::optional<std::int64_t> parseId(std::string_view text) {
    // Eighteen digits fit in 64 bits whatever they are, so the value cannot overflow.
    if (text.empty() || text.size() > kMaxIdDigits) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" fails the end test, and it
    // accepts a minus sign, so "-5" needs the test for a negative value.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The canonical 8-4-4-4-12 form, either case.
bool isUuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: a byte above 0x7F could be a negative char, which isxdigit must not be
        // given.
        if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The token of "Bearer TOKEN" (the scheme in any case), or "".
std::string bearerToken(std::string_view header) {
    // In lower case because the header's characters are lowered before comparing. The space is
    // part of it, so "Bearer" with nothing after it is too short and gives "".
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
    }
    header.remove_prefix(kScheme.size());
    while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
    while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
    return std::string(header);
}

// The wait that RateLimiter::take() returned goes out twice: in the message for a person and in
// Retry-After for a program.
ApiResponse rateLimited(int retryAfterSec, const std::string& what) {
    ApiResponse response = errorResponse(
        429, "rate_limited",
        "too many " + what + "; try again in " + std::to_string(retryAfterSec) + " s");
    response.headers.emplace_back("Retry-After", std::to_string(retryAfterSec));
    return response;
}

// HTTP requires an Allow header on a 405.
ApiResponse methodNotAllowed(const std::string& allowed) {
    ApiResponse response =
        errorResponse(405, "method_not_allowed", "this path answers " + allowed + " only");
    response.headers.emplace_back("Allow", allowed);
    return response;
}

ApiResponse unknownBoard() {
    return errorResponse(404, "unknown_board",
                         "boards are 0 (the main game) and 1 (the Alice game)");
}

// The JSON object of a request body, or the bad_json answer in `refusal`.
bool parseObject(const std::string& body, rapidjson::Document& document, ApiResponse& refusal) {
    // Iterative: a body of nested brackets costs no stack.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
        body.data(), body.size());
    if (document.HasParseError()) {
        refusal = errorResponse(400, "bad_json",
                                std::string("the body is not JSON: ") +
                                    rapidjson::GetParseError_En(document.GetParseError()) +
                                    " (at byte " + std::to_string(document.GetErrorOffset()) + ")");
        return false;
    }
    // member() depends on this test: FindMember may only be called on a JSON object.
    if (!document.IsObject()) {
        refusal = errorResponse(400, "bad_json", "the body must be a JSON object");
        return false;
    }
    return true;
}

// The pointer leads into the document, so it is good only as long as the document lives unchanged.
// Null means the key is absent; a JSON null comes back as a value and fails the callers' type
// tests.
const rapidjson::Value* member(const rapidjson::Document& document, const char* name) {
    const auto it = document.FindMember(name);
    return it == document.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

// The body is {"error":{"code":"bad_id","message":"..."}}. The writer escapes both texts, so a
// message may contain quotes, as the one for bad_score does.
ApiResponse errorResponse(int status, const std::string& code, const std::string& message) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("error");
    writer.StartObject();
    writer.Key("code");
    writeString(writer, code);
    writer.Key("message");
    writeString(writer, message);
    writer.EndObject();
    writer.EndObject();
    return json(status, buffer);
}

// The limiters are built from options_, as the parameter has been moved from by then. This needs
// options_ to be declared ahead of them in the class, because members are initialized in order of
// declaration.
Service::Service(Store& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      perAddress_(options_.ratePerAddress, std::chrono::minutes(1), options_.rateKeys),
      perToken_(options_.ratePerToken, std::chrono::minutes(1), options_.rateKeys),
      signups_(options_.signupsPerAddress, std::chrono::hours(1), options_.rateKeys) {
    // An empty clock is replaced by the default one, because route() calls it on every request,
    // even with the limits off.
    if (!options_.clock) options_.clock = ServiceOptions().clock;
}

// The details of a failure go to the log, while the client gets a fixed text. The two handlers
// below the StoreError one fall through to the shared 500 at the end.
ApiResponse Service::handle(const ApiRequest& request) {
    try {
        return route(request);
    } catch (const StoreError& e) {
        logLine(std::string("store error: ") + e.what());
        return errorResponse(503, "store_unavailable",
                             "the ranking store is not answering; try again later");
    } catch (const std::exception& e) {
        logLine(std::string("error: ") + e.what());
    } catch (...) {
        logLine("error: an unknown exception");
    }
    return errorResponse(500, "internal", "the service failed; try again later");
}

ApiResponse Service::route(const ApiRequest& request) {
    // Charged before the path is looked at, so wrong paths and health checks count too. A wait of
    // 0 means go ahead and skips the branch.
    if (const int wait = perAddress_.take(request.clientAddress, options_.clock())) {
        return rateLimited(wait, "requests from this address");
    }
    // HEAD is GET without the body, which the HTTP layer drops.
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    const std::vector<std::string_view> path = splitPath(request.path);

    if (path.size() == 1 && path[0] == "healthz") {
        return get ? health() : methodNotAllowed("GET");
    }
    if (path.size() == 2 && path[0] == "v1" && path[1] == "players") {
        return post ? signUp(request) : methodNotAllowed("POST");
    }
    // Four segments at least, so that path[2] and path[3] exist. The exact count then decides:
    // "/v1/boards/0/top" has four, "/v1/boards/0/players/7" five.
    if (path.size() >= 4 && path[0] == "v1" && path[1] == "boards") {
        const bool scores = path.size() == 4 && path[3] == "scores";
        const bool topList = path.size() == 4 && path[3] == "top";
        const bool player = path.size() == 5 && path[3] == "players";
        if (scores || topList || player) {
            // The method is checked before the board, so a GET on scores is a 405 even when the
            // board is unknown.
            if (scores ? !post : !get) return methodNotAllowed(scores ? "POST" : "GET");
            const std::optional<std::int64_t> board = parseId(path[2]);
            if (!board || *board > kMaxBoard || !ranking::isKnownBoard(static_cast<int>(*board))) {
                return unknownBoard();
            }
            if (scores) return submit(request, static_cast<int>(*board));
            if (topList) return top(request, static_cast<int>(*board));
            return standing(static_cast<int>(*board), std::string(path[4]));
        }
    }
    return errorResponse(404, "not_found", "no such path: see docs/ranking-server.md");
}

// Both stores' healthy() already turn a StoreError into false; one that is thrown all the same is
// logged here and ends in the same 503.
ApiResponse Service::health() {
    bool ok = false;
    try {
        ok = store_.healthy();
    } catch (const StoreError& e) {
        logLine(std::string("health check: ") + e.what());
    }
    if (!ok) return errorResponse(503, "store_unavailable", "the ranking store is not answering");
    return ApiResponse{200, R"({"ok":true})", {}};
}

ApiResponse Service::signUp(const ApiRequest& request) {
    rapidjson::Document document;
    ApiResponse refusal;
    if (!parseObject(request.body, document, refusal)) return refusal;
    const rapidjson::Value* name = member(document, "name");
    if (!name || !name->IsString()) {
        return errorResponse(400, "bad_name", "the body needs \"name\": a string");
    }
    const std::string text(name->GetString(), name->GetStringLength());
    if (const auto why = ranking::checkName(text)) return errorResponse(400, "bad_name", *why);
    // Taken only once the name has passed, so a refused name does not use up one of the address's
    // sign-ups.
    if (const int wait = signups_.take(request.clientAddress, options_.clock())) {
        return rateLimited(wait, "sign-ups from this address");
    }

    const std::string token = newToken();
    // The store is given the hash, the form submit() looks players up by. The token itself goes
    // out in this answer and is not kept, so it cannot be shown again.
    const std::int64_t player = store_.addPlayer(text, sha256Hex(token));

    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("player");
    writer.Int64(player);
    writer.Key("token");
    writeString(writer, token);
    writer.EndObject();
    return json(201, buffer);
}

// The checks run in order: token, player's limit, body, then the store. A client that lost the
// answer can send the same id again: the store records an id once per player, and a repeat changes
// no score.
ApiResponse Service::submit(const ApiRequest& request, int board) {
    const std::string token = bearerToken(request.authorization);
    if (token.empty()) {
        return errorResponse(401, "bad_token", "send the header \"Authorization: Bearer TOKEN\"");
    }
    // A malformed token is turned down without a query to the store.
    const std::optional<std::int64_t> player =
        isWellFormedToken(token) ? store_.playerByTokenHash(sha256Hex(token)) : std::nullopt;
    if (!player)
        return errorResponse(401, "bad_token", "the token is not a player's: sign up again");
    // Keyed by player, so it can only come after the lookup. It comes before the body is parsed,
    // so a bad body uses up an attempt as well.
    if (const int wait = perToken_.take(std::to_string(*player), options_.clock())) {
        return rateLimited(wait, "scores from this player");
    }

    rapidjson::Document document;
    ApiResponse refusal;
    if (!parseObject(request.body, document, refusal)) return refusal;
    const rapidjson::Value* score = member(document, "score");
    // The type test has to come before GetInt64. RapidJSON reads 12.0 and 1e3 as doubles, so both
    // are refused although they are whole.
    if (!score || !score->IsInt64() || !ranking::isValidScore(score->GetInt64())) {
        return errorResponse(
            400, "bad_score",
            "\"score\" must be a whole number from 0 to " + std::to_string(ranking::kMaxScore));
    }
    const rapidjson::Value* id = member(document, "id");
    if (!id || !id->IsString() ||
        !isUuid(std::string_view(id->GetString(), id->GetStringLength()))) {
        return errorResponse(400, "bad_id",
                             "\"id\" must be a UUID (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)");
    }

    // One id in either case is one submission.
    const SubmitOutcome outcome = store_.submit(*player, board, score->GetInt64(),
                                                lowercase(std::string(id->GetString(), 36)));
    // The best may be higher than the score just sent: 500 after an earlier 800 answers 800, with
    // the rank of 800. Whether the id was a repeat is not told.
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("best");
    writer.Int64(outcome.best);
    writer.Key("rank");
    writer.Int64(outcome.rank);
    writer.EndObject();
    return json(200, buffer);
}

ApiResponse Service::top(const ApiRequest& request, int board) {
    int limit = kDefaultLimit;
    if (const auto it = request.query.find("limit"); it != request.query.end()) {
        // An empty or non-numeric value is an error; the default applies only when limit is
        // absent.
        const std::optional<std::int64_t> asked = parseId(it->second);
        if (!asked || *asked < 1 || *asked > kMaxLimit) {
            return errorResponse(
                400, "bad_limit",
                "limit must be a whole number from 1 to " + std::to_string(kMaxLimit));
        }
        limit = static_cast<int>(*asked);
    }
    const std::vector<TopEntry> entries = store_.top(board, limit);
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartArray();
    // The store has numbered the entries, equal scores sharing a rank: 90, 80, 80, 70 come as 1,
    // 2, 2, 4. A board without scores gives an empty array, not an error.
    for (const TopEntry& entry : entries) {
        writer.StartObject();
        writer.Key("rank");
        writer.Int64(entry.rank);
        writer.Key("name");
        writeString(writer, entry.name);
        writer.Key("score");
        writer.Int64(entry.score);
        writer.EndObject();
    }
    writer.EndArray();
    return json(200, buffer);
}

// A malformed id, an unknown player and a player with no score on this board all get the same 404.
ApiResponse Service::standing(int board, const std::string& player) {
    const std::optional<std::int64_t> id = parseId(player);
    const std::optional<Standing> found = id ? store_.standing(board, *id) : std::nullopt;
    if (!found) return errorResponse(404, "not_found", "the player has no score on this board");
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("rank");
    // One more than the number of strictly higher scores on the board, so it agrees with the
    // shared ranks of top().
    writer.Int64(found->rank);
    writer.Key("score");
    writer.Int64(found->score);
    writer.EndObject();
    return json(200, buffer);
}

}  // namespace rankd
