// For a dry run: a store that even a reading would change (one in the
// log's mode, whose reader makes the log and its index beside it, or one
// with a journal or log beside it that a reader would play back or fold in)
// is copied, with those files, into a private folder of its own in the
// system's folder for temporary files, and read there; the copy is removed
// when the object goes. The copy is taken under the store's lock, so that no
// converter writes it meanwhile. Any other store is read where it is. Every
// file operation goes through the file system the store uses
// (DefaultFileSystem).
#pragma once

#include <string>

namespace telvane::convert {

class PrivateCopy {
 public:
  // `store` empty: nothing to copy. `failure` says why a copy was needed
  // and could not be made.
  PrivateCopy(const std::string& store, std::string& failure);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  bool Made() const { return !store_.empty(); }
  // The copy of the store.
  const std::string& Path() const { return path_; }
  // A text about the copy, naming the store instead.
  std::string Shown(std::string text) const;

 private:
  std::string store_, folder_, path_;
};

}  // namespace telvane::convert
