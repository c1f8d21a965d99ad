/*
 * Keeps the whole state as one JSON document guarded by a mutex and mirrors it to an optional
 * file. Changes go through update or merge, which alter the document and write the file under the
 * same lock, so saves cannot interleave.
 */
#include "state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devstore {
namespace {

Json readStateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the state file " + path);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value, so both kinds of
  // unusable file end in the one error below.
  Json state = Json::parse(text.str(), nullptr, false);
  if (state.is_discarded() || !state.is_object())
    throw std::runtime_error("the state file " + path + " is not a JSON object");
  return state;
}

}  // namespace

Store::Store(Json initial, std::string stateFile)
    : data_(std::move(initial)), file_(std::move(stateFile)) {
  // The file wins over the initial state: {"a":1,"b":2} with a file of {"b":null,"c":3} becomes
  // {"a":1,"c":3}. Arrays are replaced whole.
  if (!file_.empty() && std::filesystem::exists(file_)) data_.merge_patch(readStateFile(file_));
  saveLocked();
}

Json Store::snapshot() const {
  std::lock_guard lock(mutex_);
  return data_;
}

// The callback runs with the mutex held, and the mutex is not recursive, so it must not call back
// into this store.
void Store::update(const std::function<void(Json&)>& change) {
  std::lock_guard lock(mutex_);
  change(data_);
  saveLocked();
}

Json Store::merge(const Json& patch) {
  std::lock_guard lock(mutex_);
  data_.merge_patch(patch);
  saveLocked();
  return data_;
}

void Store::save() const {
  std::lock_guard lock(mutex_);
  saveLocked();
}

// Callers hold the mutex; the constructor need not, as no other thread can see the object yet.
void Store::saveLocked() const {
  if (file_.empty()) return;
  // Written aside and renamed, so a crash never leaves half a state file.
  std::string temporary = file_ + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << jsonText(data_, 2) << '\n';
    // Flushing here brings out write errors such as a full disk before the rename, so the previous
    // state file stays in place.
    if (!out.flush()) throw std::runtime_error("cannot write the state file " + temporary);
  }
  std::error_code error;
  std::filesystem::rename(temporary, file_, error);
  if (error)
    throw std::runtime_error("cannot replace the state file " + file_ + ": " + error.message());
}

Json demoState(int port) {
  std::string origin = "http://127.0.0.1:" + std::to_string(port);
  return {
      {"game",
       {
           {"name", "Lantern Drift"},
           {"game_uid", "6a1f0c3e-2b7d-4e59-9c84-0d2f5a7b9e13"},
           {"url", origin + "/games/lantern-drift"},
           {"visibility", "private"},
           {"status", "draft"},
           {"channels", Json::array()},
           {"limits",
            {
                {"build_file_max", 5368709120},
                {"symbol_file_max", 536870912},
                {"single_upload_max", 67108864},
                {"chunk_size", 16777216},
            }},
       }},
      {"media",
       {
           {"cover", ""},
           {"thumbnail", ""},
           {"gallery", Json::array()},
           {"gallery_max", 20},
       }},
      {"builds", Json::array()},
  };
}

}  // namespace devstore
