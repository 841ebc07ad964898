// Reading a whole store file through a read-only block container.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/blockfile.h"
#include "tools/qordump.h"

namespace telvane::qordump {

const StoredBlock* StoreImage::Find(const std::string& name, std::uint32_t id) const {
  for (const StoredBlock& block : blocks) {
    if (block.id == id && block.name == name) return &block;
  }
  return nullptr;
}

namespace {

// Whether the file can be read at all, before the container looks at it: a
// missing or unreadable file is not the same failure as one that is no store.
bool Readable(const std::string& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) why = path + ": cannot be read: not a regular file";
  return regular;
}

}  // namespace

LoadResult LoadStore(const std::string& path, StoreImage& image, std::string& why) {
  image.blocks.clear();
  why.clear();
  if (!Readable(path, why)) return LoadResult::kUnreadable;

  // Read only: the container creates, locks and writes nothing.
  TResourceFile file(path.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly, nullptr);
  if (file.IsOpen() == False) {
    why = file.GetStatusText();
    return LoadResult::kNotAStore;
  }
  std::vector<TResourceBlockInfo> listing;
  if (file.ENUMRESOURCEBLOCKS(listing) == False) {
    why = file.GetStatusText();
    return LoadResult::kUnreadable;
  }
  for (const TResourceBlockInfo& info : listing) {
    TMemBlock block;
    if (file.GETRESOURCEBLOCK(block, info.name.c_str(), info.id) == False) {
      why = file.GetStatusText();
      image.blocks.clear();
      return LoadResult::kUnreadable;
    }
    StoredBlock stored{info.name, info.id, {}};
    stored.bytes.assign(block.GetData(), block.GetData() + block.GETMEMLENGTH());
    image.blocks.push_back(std::move(stored));
  }
  return LoadResult::kLoaded;
}

}  // namespace telvane::qordump
