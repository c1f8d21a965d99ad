// The store's media endpoints: the cover, thumbnail and gallery of the game,
// and the three ways to change them. Uploaded images are decoded in full and
// judged against the store's own slot limits, so a client that skipped (or
// got wrong) its check meets the store's refusal. Every change answers the
// new media state.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "judge/media_slots.h"
#include "multipart.h"
#include "routes/routes.h"
#include "text/form.h"
#include "uid.h"

namespace devstore {
namespace {

constexpr int64_t kFormOrder = 4037;
constexpr int64_t kBadMediaRequest = 4150;
constexpr int64_t kImageMismatch = 4151;
constexpr int64_t kGalleryFull = 4152;
constexpr int64_t kListingKeepsImages = 4153;
constexpr int64_t kBadOrder = 4154;

constexpr int64_t kDefaultGalleryMax = 20;
constexpr size_t kGalleryBatch = 10;
// No slot takes a larger file, so no more of one is ever kept: anything
// beyond is refused on its size, which is still counted.
constexpr size_t kLargestImage = 10485760;
constexpr size_t kLargestField = 1024;

struct UploadedFile {
  std::string field;
  std::string filename;
  std::string bytes;
  int64_t size = 0;
};

// A media upload as it streams in: its text fields and its files, in order.
class MediaForm final : public MultipartHandler {
 public:
  void partBegin(const PartHeader& header) override {
    inFile_ = header.filename.has_value();
    if (inFile_) {
      files.push_back({header.name, *header.filename});
      return;
    }
    if (!files.empty()) fieldAfterFile = true;
    field_ = &fields[header.name];
    field_->clear();
  }
  void partData(std::string_view bytes) override {
    if (!inFile_) {
      field_->append(bytes.substr(0, kLargestField - std::min(kLargestField, field_->size())));
      return;
    }
    UploadedFile& file = files.back();
    file.size += static_cast<int64_t>(bytes.size());
    file.bytes.append(bytes.substr(0, kLargestImage - std::min(kLargestImage, file.bytes.size())));
  }
  void partEnd() override {}

  std::map<std::string, std::string> fields;
  std::vector<UploadedFile> files;
  bool fieldAfterFile = false;

 private:
  bool inFile_ = false;
  std::string* field_ = nullptr;
};

// The stored media and its gallery as an object and a list, whatever a seed
// left there.
Json& mediaOf(Json& state) {
  Json& media = state["media"];
  if (!media.is_object()) media = Json::object();
  return media;
}
Json& galleryOf(Json& state) {
  Json& gallery = mediaOf(state)["gallery"];
  if (!gallery.is_array()) gallery = Json::array();
  return gallery;
}

void renumber(Json& gallery) {
  int64_t position = 0;
  for (Json& image : gallery)
    if (image.is_object()) image["position"] = position++;
}

std::string uidOf(const Json& image) {
  const Json* uid = image.is_object() && image.contains("uid") ? &image["uid"] : nullptr;
  return uid != nullptr && uid->is_string() ? uid->get<std::string>() : std::string();
}

int64_t galleryMax(Json& state) {
  const Json& max = mediaOf(state)["gallery_max"];
  return max.is_number_integer() && max.get<int64_t>() > 0 ? max.get<int64_t>()
                                                           : kDefaultGalleryMax;
}

// Images are not served; the URL only has to look like the store's.
std::string imageURL(const ApiCall& call, const std::string& uid, const std::string& filename) {
  return "http://" + call.http.get_header_value("Host") + "/media/" + uid + "/" +
         gantrix::pathEscape(filename);
}

// Reads the whole body into the form; false, with the reply set, when it is
// not a well-formed multipart body.
bool readForm(ApiCall& call, MediaForm& form) {
  BoundaryResult boundary = boundaryOf(call.http.get_header_value("Content-Type"));
  if (!boundary.error.empty()) {
    call.body.drain();
    call.fail(400, kFormOrder, boundary.error);
    return false;
  }
  MultipartReader reader(boundary.boundary, form);
  bool whole = call.body.stream([&](std::string_view bytes) { return reader.feed(bytes); });
  if (!whole || !reader.finish()) {
    call.fail(400, kFormOrder,
              reader.error().empty() ? "the body could not be read" : reader.error());
    return false;
  }
  if (form.fieldAfterFile) {
    call.fail(400, kFormOrder, "the file field must come after the form fields");
    return false;
  }
  return true;
}

// The position field: -1 (append) when absent, nothing when not a number.
std::optional<int64_t> positionOf(const MediaForm& form) {
  auto found = form.fields.find("position");
  if (found == form.fields.end()) return -1;
  try {
    size_t used = 0;
    int64_t position = std::stoll(found->second, &used);
    if (used == found->second.size()) return position;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The reason a well-formed upload cannot be taken as a whole, judged before
// the state is looked at; every file is checked against the kind's slot.
std::optional<Reply> uploadRefusal(const MediaForm& form, const std::string& kind) {
  const MediaSlot* slot = mediaSlotOfKind(kind);
  if (slot == nullptr)
    return errorReply(400, kBadMediaRequest, "kind must be cover, thumbnail or gallery");
  if (!positionOf(form)) return errorReply(400, kBadMediaRequest, "position must be a number");
  if (kind != "gallery" && form.files.size() != 1)
    return errorReply(400, kBadMediaRequest, kind + " takes exactly one image");
  if (form.files.empty() || form.files.size() > kGalleryBatch)
    return errorReply(400, kBadMediaRequest, "add 1-10 gallery images at a time");
  for (const UploadedFile& file : form.files)
    if (file.field != "file")
      return errorReply(400, kBadMediaRequest, "images go in parts named file");
  for (const UploadedFile& file : form.files)
    if (std::optional<std::string> problem =
            slotRefusal(file.filename, file.bytes, file.size, *slot))
      return errorReply(400, kImageMismatch, "the image does not fit its slot: " + *problem);
  return std::nullopt;
}

void postMedia(ApiCall& call) {
  MediaForm form;
  if (!readForm(call, form)) return;
  std::string kind = form.fields.count("kind") ? form.fields.at("kind") : "";
  if (std::optional<Reply> refusal = uploadRefusal(form, kind)) {
    call.reply = *refusal;
    return;
  }
  int64_t position = *positionOf(form);
  call.store.update([&](Json& state) {
    if (kind != "gallery") {
      std::string uid = newUID();
      mediaOf(state)[kind] = imageURL(call, uid, form.files[0].filename);
      return call.ok(mediaView(state));
    }
    Json& gallery = galleryOf(state);
    int64_t max = galleryMax(state);
    if (static_cast<int64_t>(gallery.size() + form.files.size()) > max)
      return call.fail(409, kGalleryFull,
                       "the gallery holds at most " + std::to_string(max) + " images");
    auto at = gallery.end();
    if (position >= 0 && position < static_cast<int64_t>(gallery.size()))
      at = gallery.begin() + position;
    for (const UploadedFile& file : form.files) {
      std::string uid = newUID();
      Json image = {{"uid", uid}, {"url", imageURL(call, uid, file.filename)}, {"position", 0}};
      at = gallery.insert(at, std::move(image)) + 1;
    }
    renumber(gallery);
    call.ok(mediaView(state));
  });
}

bool isPublic(const Json& state) {
  auto game = state.find("game");
  return game != state.end() && game->is_object() && game->contains("visibility") &&
         (*game)["visibility"] == "public";
}

void deleteMedia(ApiCall& call) {
  std::string target = call.params[1];
  call.store.update([&](Json& state) {
    if (target == "cover" || target == "thumbnail") {
      if (isPublic(state))
        return call.fail(409, kListingKeepsImages,
                         "a public listing keeps its " + target + "; replace it instead");
      mediaOf(state)[target] = "";
      return call.ok(mediaView(state));
    }
    Json& gallery = galleryOf(state);
    for (auto image = gallery.begin(); image != gallery.end(); ++image) {
      if (uidOf(*image) != target) continue;
      gallery.erase(image);
      renumber(gallery);
      return call.ok(mediaView(state));
    }
    call.fail(404, kNotFound, "no gallery image " + target);
  });
}

// The uids of a proposed order when it names every gallery image exactly once.
std::optional<std::vector<std::string>> wholeOrder(const Json& body, const Json& gallery) {
  const Json* order = body.is_object() && body.contains("order") ? &body["order"] : nullptr;
  if (order == nullptr || !order->is_array() || order->size() != gallery.size())
    return std::nullopt;
  std::set<std::string> known;
  for (const Json& image : gallery) known.insert(uidOf(image));
  std::vector<std::string> uids;
  std::set<std::string> seen;
  for (const Json& uid : *order) {
    if (!uid.is_string() || !known.contains(uid.get<std::string>())) return std::nullopt;
    if (!seen.insert(uid.get<std::string>()).second) return std::nullopt;
    uids.push_back(uid.get<std::string>());
  }
  return uids;
}

void putOrder(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  call.store.update([&](Json& state) {
    Json& gallery = galleryOf(state);
    std::optional<std::vector<std::string>> order = wholeOrder(*body, gallery);
    if (!order)
      return call.fail(400, kBadOrder, "the order must list every gallery image uid exactly once");
    Json reordered = Json::array();
    for (const std::string& uid : *order)
      for (const Json& image : gallery)
        if (uidOf(image) == uid) reordered.push_back(image);
    gallery = std::move(reordered);
    renumber(gallery);
    call.ok(mediaView(state));
  });
}

}  // namespace

Json mediaView(const Json& state) {
  Json view = Json::object();
  auto game = state.find("game");
  if (game != state.end() && game->is_object() && game->contains("game_uid"))
    view["game_uid"] = (*game)["game_uid"];
  auto media = state.find("media");
  if (media != state.end() && media->is_object())
    for (const auto& [name, value] : media->items()) view[name] = value;
  return view;
}

void addMediaRoutes(Router& router) {
  router.add("GET", "/tool/media", [](ApiCall& call) {
    call.ok(call.store.read([](const Json& state) { return mediaView(state); }));
  });
  router.add("POST", "/tool/media", postMedia);
  router.add("PUT", "/tool/media/order", putOrder);
  router.add("DELETE", "/tool/media/([^/]+)", deleteMedia);
}

}  // namespace devstore
