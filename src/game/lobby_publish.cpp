/*
 * Packs a directory of scripts into a temporary archive and uploads it with its SHA-256 checksum.
 * The scripts are listed, measured and checked against the format's limits before the temporary
 * file is created. The archive then streams through a sink that hashes and buffers it, and the
 * resulting checksum appears in the preview, the request and the output.
 */
#include "game/lobby_publish.h"

#include <fmt/format.h>

#include "core/error.h"
#include "game/lobby_pack.h"
#include "net/multipart.h"
#include "run/context.h"
#include "run/dry_run.h"
#include "sys/sha256.h"
#include "sys/temp_file.h"

namespace gantrix {
namespace {

// A threshold for writing, not a cap on the buffer: with 100 bytes held, a chunk of 65536 makes
// 65636, and all of it goes out in one write.
constexpr size_t kWriteBuffer = 64 * 1024;

// Collects the archive in small batches for the file and hashes exactly the
// bytes that go to it.
class PackSink {
 public:
  explicit PackSink(TempFile& temp) : temp_(temp) {}

  void write(std::string_view bytes) {
    sum_.update(bytes.data(), bytes.size());
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteBuffer) flush();
  }

  // Writes what is left; gives the archive's checksum. The file stays open:
  // the upload reads it through this handle.
  std::string finish() {
    flush();
    return sum_.hexDigest();
  }

 private:
  void flush() {
    // Only the file write is guarded, so an error from reading a script keeps its own text and is
    // not blamed on the temporary directory.
    guarded([this] { temp_.file().writeAll(buffer_.data(), buffer_.size()); });
    buffer_.clear();
  }

  template <typename Operation>
  void guarded(Operation operation) {
    try {
      operation();
    } catch (const Error& error) {
      throw plainError(fmt::format("cannot write to the temporary directory {}: {}",
                                   temp_.directory(), error.text()));
    }
  }

  // Held by reference, so the temporary file must outlive the sink.
  TempFile& temp_;
  Sha256 sum_;
  std::string buffer_;
};

}  // namespace

void runLobbyPublish(Context& context, net::Client& client, const std::string& dir,
                     const std::string& lobbyType) {
  std::vector<LobbyFile> pack = lobbyLuaFiles(dir);
  // These entries are used twice: for the limit check and again by storedZip, which pairs them
  // with the pack by index. Keep both lists in the same order.
  std::vector<StoredZipEntry> entries = measurePack(pack);
  checkPackLimits(entries);

  TempFile temp = TempFile::create("lobby-*.zip");
  PackSink sink(temp);
  storedZip(pack, entries, [&sink](std::string_view bytes) { sink.write(bytes); });
  // Has to run before the upload: until then the last bytes may still be in the buffer, missing
  // from the file.
  std::string checksum = sink.finish();
  // The preview shows the checksum, which exists only once the archive is complete, so a dry run
  // also packs everything and stops just before the upload.
  if (previewed(context, client, "publish the lobby pack " + checksum + " from " + dir,
                {{"checksum", checksum}, {"ok", true}}))
    return;

  // The request reads through the temp object's open handle, so temp has to stay alive until this
  // call returns.
  Json data = client.postMultipart(
      client.filesURL("/tool/lobby/publish"),
      {{.name = "checksum", .value = checksum}, {.name = "lobby_type", .value = lobbyType}},
      {{.field = "file", .path = temp.path(), .source = &temp.file()}});
  if (context.json()) {
    Json result = Json::object();
    result["checksum"] = checksum;
    result["data"] = std::move(data);
    result["ok"] = true;
    context.emit(result);
    return;
  }
  context.out() << "Published lobby pack " << checksum << '\n';
}

}  // namespace gantrix
