// The decisions of the chunked upload loop, driven by a scripted service:
// where each chunk starts, what each failure leads to, the limits, and the
// exact progress lines.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <sstream>
#include <variant>
#include <vector>

#include "core/error.h"
#include "net/chunk_loop.h"
#include "net/service_error.h"

namespace gantrix::net {
namespace {

using std::chrono::seconds;
// The expected texts below spell out bytes and megabytes, so they hold only while this is 16777216
// (16 MiB): 2 * C is the 33554432 in the error texts and the "32.0 MB" in the progress lines.
constexpr int64_t C = kUploadChunkSize;

using Outcome = std::variant<Json, Error>;

// Answers each request with the next scripted outcome and records what was
// asked: "open", or "<session> <position>+<length>" for a chunk.
class ScriptedService final : public ChunkService {
 public:
  // Sessions and chunks have separate scripts, so a test need not interleave them. The order in
  // which the loop mixed the two kinds of request shows only in calls.
  std::deque<Outcome> sessions;
  std::deque<Outcome> chunks;
  std::vector<std::string> calls;

  Json openSession() override {
    calls.push_back("open");
    return next(sessions);
  }
  Json sendChunk(const std::string& id, int64_t position, int64_t length) override {
    // The request is recorded before its outcome is taken, so a chunk that ends in an error still
    // counts in calls.
    calls.push_back(id + " " + std::to_string(position) + "+" + std::to_string(length));
    return next(chunks);
  }

 private:
  static Json next(std::deque<Outcome>& script) {
    // A request beyond the script throws something other than Error, so failure() does not catch
    // it as the error a test was waiting for.
    if (script.empty()) throw std::logic_error("the script ran out");
    // The outcome leaves the queue before it is thrown or returned. An error is therefore used up
    // like a reply, and the retry after it meets the next entry.
    Outcome outcome = std::move(script.front());
    script.pop_front();
    if (auto* error = std::get_if<Error>(&outcome)) throw *error;
    return std::get<Json>(outcome);
  }
};

// One upload with everything it leaves behind. Calls, progress and pauses add up and are not
// reset, so a test that runs several cases makes a new UploadRun for each.
struct UploadRun {
  ScriptedService service;
  std::ostringstream progress;
  std::vector<seconds> pauses;

  Json upload(int64_t size) {
    // The pause callback only notes the length and returns at once. Backoff can be compared
    // exactly and the tests never sleep.
    return runChunkedUpload(service, progress, size,
                            [this](seconds pause) { pauses.push_back(pause); });
  }
  // The error the upload ends with.
  Error failure(int64_t size) {
    try {
      upload(size);
    } catch (const Error& error) {
      return error;
    }
    // Reached only when no Error was thrown. ADD_FAILURE marks the test as failed but lets it go
    // on, so an Error is still needed for the caller to compare.
    ADD_FAILURE() << "the upload succeeded";
    return plainError("none");
  }
};

// The reply to opening a session. A current above 0 means the store already holds that many bytes,
// and the first chunk starts there.
Json session(const std::string& id, int64_t current = 0) {
  return {{"session_id", id}, {"current_size", current}};
}
// A chunk reply with the absolute position to go on from, not the number of bytes just taken:
// after the second full chunk it is at(2 * C).
Json at(int64_t current) {
  return {{"current_size", current}};
}
// The reply that completes an upload. The loop hands it back unchanged, which is why tests can
// compare the result of upload() with it.
Json done() {
  return {{"file_uid", "f-1"}, {"status", "ready"}};
}
// Must build the same text as ScriptedService::sendChunk records, or no list of expected calls
// would match.
std::string chunk(const std::string& id, int64_t position, int64_t length) {
  return id + " " + std::to_string(position) + "+" + std::to_string(length);
}

TEST(ChunkLoopTest, SendsEveryChunkAndReportsEachStep) {
  UploadRun run;
  // With 2 * C + 5 bytes the chunks start at 0, C and 2 * C, the last one 5 bytes long. The second
  // reply names no position, so the loop gets 2 * C from C + C. At that point 5 bytes are still to
  // come, yet rounding already shows 100%; the closing line is the one without "of".
  run.service.sessions = {session("s1")};
  // A reply without current_size advances by the chunk's length.
  run.service.chunks = {at(C), Json::object(), done()};
  EXPECT_EQ(run.upload(2 * C + 5), done());
  EXPECT_EQ(run.service.calls,
            (std::vector<std::string>{"open", chunk("s1", 0, C), chunk("s1", C, C),
                                      chunk("s1", 2 * C, 5)}));
  EXPECT_EQ(run.progress.str(),
            "  upload session s1 (32.0 MB in 16.0 MB chunks)\n"
            "  uploaded 16.0 MB of 32.0 MB (50%)\n"
            "  uploaded 32.0 MB of 32.0 MB (100%)\n"
            "  uploaded 32.0 MB (100%)\n");
  EXPECT_TRUE(run.pauses.empty());
}

TEST(ChunkLoopTest, StartsWhereTheSessionAndTheRepliesSay) {
  // An opened session past byte 0, then a reply that moves the position back.
  UploadRun run;
  run.service.sessions = {session("s1", 2 * C)};
  // The file has 3 * C + 1 bytes. The first chunk starts at 2 * C, the reply sends the loop back
  // to C, and the next reply jumps to 3 * C, past the part the session already held. One byte is
  // left for the last chunk. The position follows the replies even where they disagree with
  // position plus length.
  run.service.chunks = {at(C), at(3 * C), done()};
  run.upload(3 * C + 1);
  EXPECT_EQ(run.service.calls,
            (std::vector<std::string>{"open", chunk("s1", 2 * C, C), chunk("s1", C, C),
                                      chunk("s1", 3 * C, 1)}));
  // Said once, when the session opens past byte 0.
  EXPECT_EQ(run.progress.str().rfind("  upload session s1 (48.0 MB in 16.0 MB chunks)\n"
                                     "  the store already holds 32.0 MB of 48.0 MB; resuming\n"
                                     "  uploaded 16.0 MB of 48.0 MB (33%)\n",
                                     0),
            0u)
      << run.progress.str();
}

TEST(ChunkLoopTest, EndsWithoutFileUIDOrSessionIDAsServiceErrors) {
  struct Case {
    const char* name;
    Json session;
    std::deque<Outcome> chunks;
    const char* message;
    size_t calls;
  };
  // The file is one chunk long. A session that opens at C has nothing left to send, so calls is 1,
  // the open alone. The message depends on the last reply: with no file_uid at all the upload
  // "finished without" one, while a null, empty or non-text value means the service "did not
  // return" one.
  const Case cases[] = {
      {"session already complete",
       session("s1", C),
       {},
       "the upload finished without a file_uid",
       1},
      {"last chunk without file_uid",
       session("s1"),
       {at(C)},
       "the upload finished without a file_uid",
       2},
      {"last chunk with a null file_uid",
       session("s1"),
       {Json{{"file_uid", nullptr}, {"status", "ready"}}},
       "the upload service did not return a file_uid",
       2},
      {"last chunk with an empty file_uid",
       session("s1"),
       {Json{{"file_uid", ""}}},
       "the upload service did not return a file_uid",
       2},
      {"last chunk with a file_uid that is not a text",
       session("s1"),
       {Json{{"file_uid", 42}}},
       "the upload service did not return a file_uid",
       2},
      {"no session id",
       {{"current_size", 0}},
       {},
       "the upload service did not return a session_id",
       1},
      {"session id not a text",
       {{"session_id", 7}},
       {},
       "the upload service did not return a session_id",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadRun run;
    run.service.sessions = {c.session};
    run.service.chunks = c.chunks;
    Error error = run.failure(C);
    EXPECT_EQ(error.text(), std::string("API error: ") + c.message);
    // Faulty replies share exit code 2 with other service errors; a network failure gives 3, as
    // the retry test below shows.
    EXPECT_EQ(exitCode(error), 2);
    EXPECT_EQ(run.service.calls.size(), c.calls);
  }
}

TEST(ChunkLoopTest, ResumesAtOnceWhereTheServiceSays) {
  UploadRun run;
  run.service.sessions = {session("s1")};
  // The third chunk, at 2 * C, is refused with 4044 and current_size C. The loop goes back to C,
  // sends that chunk again and then the one at 2 * C. The 67% line (2 of 3 chunks) therefore
  // appears twice, and unlike a retry this step makes no pause.
  run.service.chunks = {at(C), at(2 * C),
                        apiError(409, 4044, "wrong position", {{"current_size", C}}), at(2 * C),
                        done()};
  run.upload(3 * C);
  EXPECT_EQ(
      run.service.calls,
      (std::vector<std::string>{"open", chunk("s1", 0, C), chunk("s1", C, C), chunk("s1", 2 * C, C),
                                chunk("s1", C, C), chunk("s1", 2 * C, C)}));
  EXPECT_NE(run.progress.str().find("  uploaded 32.0 MB of 48.0 MB (67%)\n"
                                    "  resuming at byte 16777216\n"
                                    "  uploaded 32.0 MB of 48.0 MB (67%)\n"),
            std::string::npos)
      << run.progress.str();
  EXPECT_TRUE(run.pauses.empty());
}

TEST(ChunkLoopTest, ReopensAnExpiredSessionThreeTimesAtMost) {
  // Status 404 matters here: once the reopens are used up the status decides, and 404 is not
  // retried. With 503 the loop would go on, as FailureRules shows.
  Error gone = apiError(404, 4045, "the upload session expired or was not found");
  UploadRun run;
  // Each new session sets its own start. Progress in s1 does not carry over, so s2 begins at 0,
  // while s3 reports C and begins there. The fourth "gone" meets s4 with three reopens behind it
  // and ends the upload.
  run.service.sessions = {session("s1"), session("s2"), session("s3", C), session("s4")};
  run.service.chunks = {at(C), gone, gone, gone, gone};
  Error error = run.failure(2 * C);
  EXPECT_EQ(error.service().code, 4045);
  EXPECT_EQ(run.service.calls,
            (std::vector<std::string>{"open", chunk("s1", 0, C), chunk("s1", C, C), "open",
                                      chunk("s2", 0, C), "open", chunk("s3", C, C), "open",
                                      chunk("s4", 0, C)}));
  std::string text = run.progress.str();
  // The session line must follow the count directly, so every announced reopening is one that
  // really took place.
  for (const char* count : {"(1/3)", "(2/3)", "(3/3)"})
    EXPECT_NE(text.find(std::string("  the upload session is gone; opening a new one ") + count +
                        "\n  upload session s"),
              std::string::npos)
        << text;
  EXPECT_EQ(text.find("(4/3)"), std::string::npos);
  EXPECT_TRUE(run.pauses.empty());
}

TEST(ChunkLoopTest, RetriesAChunkFourTimesThenGivesTheFifthError) {
  UploadRun run;
  run.service.sessions = {session("s1")};
  run.service.chunks = {at(C)};
  // The numbered messages tell the five failures apart, so the checks can prove that the last
  // error is the one returned. Four pauses of 1, 2, 4 and 8 seconds lie between five attempts; the
  // fifth failure ends the upload without a pause.
  for (int i = 1; i <= 5; ++i)
    run.service.chunks.push_back(networkError("reset " + std::to_string(i)));
  Error error = run.failure(2 * C);
  EXPECT_TRUE(error.isNetwork());
  EXPECT_EQ(error.text(), "network error: reset 5");
  EXPECT_EQ(exitCode(error), 3);
  EXPECT_EQ(run.pauses, (std::vector<seconds>{seconds(1), seconds(2), seconds(4), seconds(8)}));
  EXPECT_NE(run.progress.str().find(
                "  chunk at byte 16777216 failed (network error: reset 1); retrying in 1s (1/4)\n"),
            std::string::npos);
  EXPECT_NE(run.progress.str().find(
                "  chunk at byte 16777216 failed (network error: reset 4); retrying in 8s (4/4)\n"),
            std::string::npos);
}

TEST(ChunkLoopTest, AnAcceptedChunkResetsTheFailureCount) {
  // Two failures of the first chunk, then four of the second: the second
  // still gets its four retries.
  UploadRun run;
  run.service.sessions = {session("s1")};
  Error busy = apiError(503, 0, "busy");
  // If the count ran on across chunks, the third failure of the second chunk would be the fifth in
  // all and end the upload. The pauses start again at 1 second for the same reason.
  run.service.chunks = {busy, busy, at(C), busy, busy, busy, busy, done()};
  EXPECT_EQ(run.upload(2 * C), done());
  EXPECT_EQ(run.pauses, (std::vector<seconds>{seconds(1), seconds(2), seconds(1), seconds(2),
                                              seconds(4), seconds(8)}));
}

// A current_size outside the file, from any of the three places it comes
// from, ends the upload before a chunk is sent from it: no arithmetic may
// run on it (INT64_MIN overflowed the range) and no chunk may start there.
TEST(ChunkLoopTest, RejectsPositionsOutsideTheFile) {
  const int64_t size = 2 * C;
  // Status 409 with 4044 and a current_size is what normally makes the loop resume, so these cases
  // show that the position is checked on that path too.
  auto wrongPlace = [](Json place) {
    return apiError(409, 4044, "wrong position", {{"current_size", std::move(place)}});
  };
  struct Case {
    const char* name;
    Json session;
    std::deque<Outcome> chunks;
    const char* shown;
    size_t calls;
  };
  // The valid range includes the file size itself, which means complete, so the first bad value
  // above it is 33554432 + 1. Numbers too large for int64_t and positions given as text must be
  // refused and shown in the message as well, not cut down to a value that might fit.
  const Case cases[] = {
      {"session at -5", session("s1", -5), {}, "-5", 1},
      {"session at INT64_MIN",
       {{"session_id", "s1"}, {"current_size", std::numeric_limits<int64_t>::min()}},
       {},
       "-9223372036854775808",
       1},
      {"session past the end", session("s1", size + 1), {}, "33554433", 1},
      {"chunk reply at -5", session("s1"), {at(-5)}, "-5", 2},
      {"chunk reply at -1e300", session("s1"), {Json{{"current_size", -1e300}}}, "-1e+300", 2},
      {"chunk reply at INT64_MIN as text",
       session("s1"),
       {Json{{"current_size", "-9223372036854775808"}}},
       "-9223372036854775808",
       2},
      {"chunk reply at 1e300", session("s1"), {Json{{"current_size", 1e300}}}, "1e+300", 2},
      {"4044 at -5", session("s1"), {wrongPlace(-5)}, "-5", 2},
      {"4044 at INT64_MIN",
       session("s1"),
       {wrongPlace(std::numeric_limits<int64_t>::min())},
       "-9223372036854775808",
       2},
      {"4044 past the end", session("s1"), {at(C), wrongPlace(size + 1)}, "33554433", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadRun run;
    run.service.sessions = {c.session};
    run.service.chunks = c.chunks;
    Error error = run.failure(size);
    EXPECT_EQ(error.text(), std::string("API error: the upload service returned an invalid "
                                        "position ") +
                                c.shown + " for a file of 33554432 bytes");
    EXPECT_EQ(exitCode(error), 2);
    // The count proves that nothing was sent from the bad position: it stops at the request whose
    // answer carried it.
    EXPECT_EQ(run.service.calls.size(), c.calls);
  }
}

// A service that takes every chunk but keeps pointing back to the start gets
// at most three times the file within one session; a new session may take it
// again.
TEST(ChunkLoopTest, StopsFeedingAServiceThatKeepsMovingBack) {
  const int64_t size = 2 * C;
  UploadRun run;
  run.service.sessions = {session("s1"), session("s2")};
  run.service.chunks = {at(0), at(0), at(0),
                        apiError(404, 4045, "gone")};  // 3C taken, then reopened
  // Ten replies are more than the loop may use. The limit must end the upload, not an empty
  // script.
  for (int i = 0; i < 10; ++i) run.service.chunks.push_back(at(0));
  Error error = run.failure(size);
  // 100663296 is 6 * C, the bytes of the second session alone. Had the 3 * C of the first session
  // counted too, the upload would have stopped after three chunks in s2 instead of six.
  EXPECT_EQ(error.text(),
            "API error: the upload service kept asking for bytes it already had; stopped after "
            "100663296 bytes were sent for a file of 33554432 bytes");
  EXPECT_EQ(exitCode(error), 2);
  // Four chunks in the first session (the fourth meets the expiry), six in
  // the second: 6 * 16 MiB is three times the file.
  EXPECT_EQ(run.service.calls.size(), 1u + 4u + 1u + 6u);
  EXPECT_EQ(run.service.calls.back(), chunk("s2", 0, C));
}

// What one failure leads to, given the failures of this chunk (this one
// included) and the sessions reopened so far.
TEST(ChunkLoopTest, FailureRules) {
  Json place = {{"current_size", C}};
  struct Case {
    const char* name;
    Error error;
    int failures;
    int reopened;
    ChunkStep step;
  };
  // The cases show an order of rules. A 4045 reopens while fewer than three reopens are used,
  // whatever the failure count; after that its status decides. A 4044 resumes only with status 400
  // or 409, a current_size and fewer than five failures. 4047 is retried by its code even with
  // status 400, but 4291 only through its status 429. No retry follows a fifth failure.
  const Case cases[] = {
      {"session gone", apiError(404, 4045, "gone"), 1, 0, ChunkStep::Reopen},
      {"session gone, third reopen", apiError(404, 4045, "gone"), 5, 2, ChunkStep::Reopen},
      {"session gone a fourth time, status 404", apiError(404, 4045, "gone"), 1, 3,
       ChunkStep::GiveUp},
      {"session gone a fourth time, status 503", apiError(503, 4045, "gone"), 1, 3,
       ChunkStep::Retry},
      {"wrong position, 409", apiError(409, 4044, "x", place), 1, 0, ChunkStep::Resume},
      {"wrong position, 400", apiError(400, 4044, "x", place), 4, 0, ChunkStep::Resume},
      {"wrong position at the fifth failure", apiError(409, 4044, "x", place), 5, 0,
       ChunkStep::GiveUp},
      {"wrong position, 422", apiError(422, 4044, "x", place), 1, 0, ChunkStep::GiveUp},
      {"wrong position without current_size", apiError(409, 4044, "x"), 1, 0, ChunkStep::GiveUp},
      {"wrong position, 500, no place", apiError(500, 4044, "x"), 1, 0, ChunkStep::Retry},
      {"4047 with a status not otherwise retried", apiError(400, 4047, "again"), 4, 0,
       ChunkStep::Retry},
      {"4047 at the fifth failure", apiError(400, 4047, "again"), 5, 0, ChunkStep::GiveUp},
      {"too many sessions, 429", apiError(429, 4291, "x"), 1, 0, ChunkStep::Retry},
      {"too many sessions, 400", apiError(400, 4291, "x"), 1, 0, ChunkStep::GiveUp},
      {"checksum mismatch", apiError(400, 4046, "x"), 1, 0, ChunkStep::GiveUp},
      {"network", networkError("reset"), 4, 0, ChunkStep::Retry},
      {"network, fifth", networkError("reset"), 5, 0, ChunkStep::GiveUp},
      {"local file error", plainError("cannot read"), 1, 0, ChunkStep::GiveUp},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chunkFailureStep(c.error, c.failures, c.reopened), c.step) << c.name;
}

TEST(ChunkLoopTest, ContentRangeAndChunkLengths) {
  // One byte over the single-request limit: four full chunks and one byte.
  const int64_t size = 4 * C + 1;
  std::vector<std::string> ranges;
  // The loop steps by chunkLength itself, so the ranges must join without gap or overlap, and a
  // length of 0 before the end would never finish. The end of a range is inclusive: the last byte,
  // at 67108864 with length 1, gives 67108864-67108864.
  for (int64_t position = 0; position < size; position += chunkLength(position, size))
    ranges.push_back(contentRange(position, chunkLength(position, size), size));
  EXPECT_EQ(ranges, (std::vector<std::string>{
                        "bytes 0-16777215/67108865", "bytes 16777216-33554431/67108865",
                        "bytes 33554432-50331647/67108865", "bytes 50331648-67108863/67108865",
                        "bytes 67108864-67108864/67108865"}));
}

}  // namespace
}  // namespace gantrix::net
