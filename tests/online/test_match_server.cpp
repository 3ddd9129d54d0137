/*
 * Plays the server side of two-player matches for tests: handlers on a loopback backend turn
 * request fields into changes of in-memory matches and answer with key=value lines. Apart from
 * login and the deployment check, a request passes a shared wrapper that takes the mutex, applies
 * a forced failure or the token check, runs the endpoint's rule, then lets the test alter and
 * delay the reply. A match goes from queue to chart lock, ready flags, start, relayed events and
 * finish, and the players follow it through the state text.
 */
#include "online/test_match_server.h"

#include <cstdlib>

#include "core/number_text.h"
#include "engine/chart_package.h"

namespace kestrove {

namespace {

// The token is the account: "tok-ann" gives "ann". A missing token, another prefix or a bare
// "tok-" gives an empty name, which the wrapper answers with 401.
std::string userOf(const RecordedRequest& request) {
    const std::string token = requestField(request, "token");
    return token.starts_with("tok-") ? token.substr(4) : std::string();
}

// Gives 0 for an outsider. players[1] stays empty until a second player joins, so without the
// empty check an empty name would pass as slot 2.
int slotOf(const TestMatch& match, const std::string& user) {
    if (!user.empty() && match.players[0] == user) return 1;
    if (!user.empty() && match.players[1] == user) return 2;
    return 0;
}

CannedReply fail(int status, const std::string& message) { return replyWith(status, "ok=0\nmessage=" + message + "\n"); }

const std::string kPlayerLines =
    "rating=1250\nxp=300\nweightedPlayXp=20\nlevel=3\nlevelProgress=40\nnextLevelXp=500\n";

}  // namespace

// Written from the asker's side, so slot decides who the opponent is. It takes no lock; a caller
// outside the handlers must hold the mutex for a stored match.
std::string TestMatchServer::stateBody(const TestMatch& match, int slot, int64_t since,
                                       const std::string& message) const {
    // The payload goes out in hex because the body is made of lines, and a newline inside it would
    // read as a further field.
    std::string body = "ok=1\nmessage=" + message + "\nmatchId=" + match.id + "\nslot=" + formatInt(slot) +
                       "\nmatchStatus=" + match.status + "\nplayerOne=" + match.players[0] +
                       "\nplayerTwo=" + match.players[1] + "\nhost=" + match.players[0] +
                       "\nopponent=" + match.players[slot == 2 ? 0 : 1] +
                       "\nplayerOneReady=" + (match.ready[0] ? "1" : "0") +
                       "\nplayerTwoReady=" + (match.ready[1] ? "1" : "0") +
                       "\ninputDelayMs=" + formatInt(inputDelayMs) + "\nchartId=" + match.chartId +
                       "\nchartTitle=" + match.chartTitle + "\nchartPayload=" + hexEncode(match.chartPayload) +
                       "\ncloseReason=" + match.closeReason + "\n";
    // Slot 1 looks at index 1 and slot 2 at index 0, so a player hears of the other's leaving, not
    // of its own.
    if (slot >= 1 && match.disconnected[slot == 1 ? 1 : 0]) body += "opponentDisconnected=1\n";
    // Starts at since, so a reply without new events hands the same position back instead of
    // sending the client to the start of the log.
    int64_t last = since;
    for (const TestMatchEvent& e : match.events) {
        // since itself is excluded: with events 5000000000 and 5000000001 stored, since=5000000000
        // sends just the second and lastEvent=5000000001. The asker's own events are sent too.
        if (e.seq <= since) continue;
        body += "event=" + formatInt(e.seq) + "|" + formatInt(e.slot) + "|player|" + e.name + "|" +
                formatInt(e.direction) + "|" + formatInt(e.kind) + "|" + formatDoubleFixed(e.time, 4) + "|0\n";
        last = e.seq;
    }
    body += "lastEvent=" + formatInt(last) + "\n";
    return body;
}

TestMatchServer::TestMatchServer(TestBackend& b) : backend(b) {
    // Every match endpoint: who asks, in which match, then the endpoint's own rule.
    auto serve = [this](const std::string& path, auto rule) {
        // path and rule are copied because they are gone once the constructor returns. The handler
        // keeps a pointer to this object, which must therefore outlive the last request passed to
        // it.
        backend.handle(path, [this, path, rule](const RecordedRequest& request) {
            std::lock_guard<std::mutex> lock(mutex);
            CannedReply reply;
            // A forced failure wins over the token check and skips the rule, so the match stays
            // unchanged. Testing count first keeps the lookup from adding an entry.
            if (failing.count(path) && failing[path]) {
                reply = fail(500, path + " failed.");
            } else if (userOf(request).empty()) {
                reply = fail(401, "Invalid token.");
            } else {
                reply = rule(request, userOf(request));
            }
            // Failure replies pass through here as well. The mutex is held and std::mutex is not
            // recursive, so tamper must not lock it again.
            if (tamper) tamper(path, reply.body);
            // Just noted in the reply: the rule has already taken effect, and the wait comes after
            // this handler has released the mutex.
            if (delayMs.count(path)) reply.delayMs = delayMs[path];
            return reply;
        });
    };
    // Registered without the wrapper, so failing, tamper and delayMs do not reach this path. No
    // account is stored; the name travels in the token.
    backend.handle("/login", [](const RecordedRequest& request) {
        const std::string name = requestField(request, "username");
        if (requestField(request, "password") == "wrong") return fail(403, "Wrong password.");
        return replyWith(200, "ok=1\nmessage=Logged in.\ntoken=tok-" + name + "\nusername=" + name + "\nelo=1000\n" +
                                  kPlayerLines);
    });
    backend.answer("/deployment", 200, "ok=1\nmessage=Deployment ok.\n");
    serve("/scores", [](const RecordedRequest&, const std::string&) {
        return replyWith(200, "ok=1\nmessage=Score stored.\n");
    });
    // Settles the match and the slot before a rule runs. then receives a reference into matches,
    // so what it changes stays changed.
    auto withMatch = [this](const RecordedRequest& request, const std::string& user, auto then) {
        auto it = matches.find(requestField(request, "matchId"));
        if (it == matches.end()) return fail(404, "No such match.");
        const int slot = slotOf(it->second, user);
        if (slot == 0) return fail(403, "Not in this match.");
        return then(it->second, slot);
    };
    auto addEvent = [this](TestMatch& match, int slot, std::string name, int direction, int kind, double time) {
        match.events.push_back({nextSeq++, slot, std::move(name), direction, kind, time});
    };
    serve("/matches/queue", [this](const RecordedRequest& request, const std::string& user) {
        const std::string chartId = requestField(request, "chartId");
        // A player who is already in an open match is answered from it, so asking twice neither
        // queues twice nor pairs a player with itself.
        for (auto& [id, match] : matches) {
            const int slot = slotOf(match, user);
            if (slot == 0 || match.status == "closed") continue;
            if (!chartId.empty()) {
                if (slot != 1) return fail(403, "Only the host locks the chart.");
                match.chartId = chartId;
                match.chartTitle = requestField(request, "chartTitle");
                match.chartPayload = requestField(request, "chartPayload");
                // Without this reset, a guest who was ready for the previous chart could be
                // started on the new one.
                match.ready[0] = match.ready[1] = false;
                return replyWith(200, stateBody(match, slot, 0, "Chart locked."));
            }
            return replyWith(200, stateBody(match, slot, 0, "Already queued."));
        }
        if (!chartId.empty()) return fail(409, "Not in a lobby.");
        if (!waiting.empty()) {
            TestMatch& match = matches[waiting.front()];
            waiting.erase(waiting.begin());
            match.players[1] = user;
            return replyWith(200, stateBody(match, 2, 0, "Match found."));
        }
        TestMatch match;
        match.id = "m-" + formatInt(nextMatch++);
        match.players[0] = user;
        waiting.push_back(match.id);
        const std::string body = stateBody(match, 1, 0, "Queued.");
        matches[match.id] = match;
        return replyWith(200, body);
    });
    serve("/matches/state", [this, withMatch](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            const std::optional<int64_t> since = parseInt64(requestField(request, "since"));
            return replyWith(200, stateBody(match, slot, since.value_or(0), "Lobby synced."));
        });
    });
    serve("/matches/ready", [this, withMatch](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            match.ready[slot - 1] = requestField(request, "ready") == "1";
            return replyWith(200, stateBody(match, slot, 0, match.ready[slot - 1] ? "Ready." : "Not ready."));
        });
    });
    serve("/matches/start", [this, withMatch](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            if (slot != 1) return fail(403, "Only the host starts.");
            if (!match.ready[0] || !match.ready[1] || match.chartId.empty()) return fail(409, "Both players must ready.");
            match.status = "started";
            return replyWith(200, stateBody(match, slot, 0, "Match started."));
        });
    });
    serve("/matches/input", [withMatch, addEvent](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            // atoi gives 0 for an absent or non-numeric field and an unusable songTime becomes 0,
            // so a malformed input is logged rather than refused.
            addEvent(match, slot, "input", std::atoi(requestField(request, "direction").c_str()),
                     std::atoi(requestField(request, "kind").c_str()),
                     parseFiniteDouble(requestField(request, "songTime")).value_or(0));
            return replyWith(200, "ok=1\nmessage=Input relayed.\n");
        });
    });
    serve("/matches/burst", [withMatch, addEvent](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            addEvent(match, slot, "burst", 0, 0, 0);
            return replyWith(200, "ok=1\nmessage=Burst relayed.\n");
        });
    });
    serve("/matches/skip", [this, withMatch, addEvent](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            const bool accept = requestField(request, "action") == "accept";
            addEvent(match, slot, accept ? "skip_accept" : "skip_request", 0, 0,
                     parseFiniteDouble(requestField(request, "songTime")).value_or(0));
            // The whole log comes back, as a skip reply carries no since.
            return replyWith(200, stateBody(match, slot, 0, "Skip noted."));
        });
    });
    serve("/matches/finish", [withMatch](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            const std::string result = requestField(request, "result");
            match.results[slot - 1] = result;
            // The first result leaves the match open and the second closes it. The two are not
            // compared, so both may say "win".
            if (!match.results[0].empty() && !match.results[1].empty()) {
                match.status = "closed";
                match.closeReason = "Match finished.";
            }
            const int elo = result == "win" ? 1016 : 984;
            return replyWith(200, "ok=1\nmessage=Match recorded.\nelo=" + formatInt(elo) + "\n" + kPlayerLines);
        });
    });
    serve("/matches/leave", [withMatch](const RecordedRequest& request, const std::string& user) {
        return withMatch(request, user, [&](TestMatch& match, int slot) {
            // Closes the match for both at once but keeps it stored, so the other player can still
            // ask for its state and find opponentDisconnected=1.
            match.status = "closed";
            match.disconnected[slot - 1] = true;
            return replyWith(200, "ok=1\nmessage=Left match.\n");
        });
    });
}

}  // namespace kestrove
