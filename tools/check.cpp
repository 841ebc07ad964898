// The soundness check of a store file: directory, counts, list blocks and
// blocks that no listed person owns.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "tools/directory.h"
#include "tools/kinds.h"
#include "tools/qordump.h"
#include "tools/text.h"

namespace telvane::qordump {
namespace {

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string Name(const Utf8Converter& utf8, const char* text) { return Quote(utf8(text)); }

std::string EntryText(const Utf8Converter& utf8, const DirectoryEntry& e) {
  return "entry " + std::to_string(e.index) + " (" + Name(utf8, e.names.LastName) + ", " +
         Name(utf8, e.names.FirstName) + ", PersonID " + std::to_string(e.names.PersonID) + ")";
}

// The key of record `i` of a list block, as the store compares it: the bytes
// up to the NUL, or the whole field.
std::string_view KeyOf(const StoredBlock& block, const ListInfo& info, std::size_t i,
                       bool insurance) {
  const std::uint8_t* record = block.bytes.data() + i * info.recordSize;
  return insurance ? FieldText(record + kInsuranceKeyOffset, kInsuranceKeyWidth)
                   : FieldText(record + info.keyOffset, info.keyWidth);
}

std::int16_t ContactType(const StoredBlock& block, std::size_t i) {
  const std::uint8_t* record = block.bytes.data() + i * kContactSize;
  return static_cast<std::int16_t>(record[0] | (record[1] << 8));
}

void CheckList(const StoredBlock* block, const ListInfo& info, const Counts* counts,
               const std::string& who, const Utf8Converter& utf8,
               std::vector<std::string>& problems) {
  const std::size_t length = block ? block->bytes.size() : 0;
  const std::size_t records = length / info.recordSize;
  const std::string name = std::string("\"") + info.block + "\"";
  if (length % info.recordSize != 0) {
    problems.push_back(who + ": " + name + " is " + Bytes(length) +
                       ", not a multiple of its record size " + std::to_string(info.recordSize));
  }
  if (counts != nullptr) {
    if (const auto count = counts->At(info.countOffset);
        count && (*count < 0 || static_cast<std::size_t>(*count) != records)) {
      problems.push_back(who + ": " + info.countField + " is " + std::to_string(*count) + ", but " +
                         name + " holds " + std::to_string(records) +
                         (records == 1 ? " record" : " records") + " (" + Bytes(length) + ")");
    }
  }
  if (block == nullptr || records < 2) return;

  // Contacts of the insurance kind sort by company, the others by first name;
  // a list that mixes the two has no order that could be checked.
  bool insurance = false;
  if (info.list == ListId::kContacts) {
    std::set<bool> groups;
    for (std::size_t i = 0; i < records; ++i) groups.insert(ContactType(*block, i) == kInsuranceType);
    if (groups.size() > 1) return;
    insurance = *groups.begin();
  }
  for (std::size_t i = 1; i < records; ++i) {
    const std::string_view before = KeyOf(*block, info, i - 1, insurance);
    const std::string_view key = KeyOf(*block, info, i, insurance);
    if (key < before) {
      problems.push_back(who + ": " + name + " record " + std::to_string(i) + " (" +
                         Quote(utf8(key)) + ") is out of key order after record " +
                         std::to_string(i - 1) + " (" + Quote(utf8(before)) + ")");
    }
  }
}

}  // namespace

std::vector<std::string> FindProblems(const StoreImage& image) {
  const Utf8Converter utf8;
  std::vector<std::string> problems;

  std::vector<DirectoryEntry> entries;
  if (const StoredBlock* directory = image.Find(kNamesBlock, kNamesId); directory == nullptr) {
    problems.push_back("no directory: the block \"NameArra\" 1 is missing");
  } else {
    if (directory->bytes.size() != static_cast<std::size_t>(kNamesBlockSize)) {
      problems.push_back("directory \"NameArra\" 1 is " + Bytes(directory->bytes.size()) +
                         ", not " + std::to_string(kNamesBlockSize));
    }
    entries = DecodeDirectory(*directory);
  }

  // Used entries first, in name order; free entries (PersonID 0) behind them.
  const DirectoryEntry* previous = nullptr;
  bool freeSeen = false;
  std::map<std::uint32_t, int> listed;  // PersonID, its first entry
  for (const DirectoryEntry& entry : entries) {
    if (entry.names.PersonID == 0) {
      freeSeen = true;
      previous = nullptr;
      continue;
    }
    if (freeSeen) {
      problems.push_back("directory " + EntryText(utf8, entry) + " stands after a free entry");
    } else if (previous != nullptr && CompareNames(previous->names, entry.names) > 0) {
      problems.push_back("directory " + EntryText(utf8, entry) +
                         " is out of name order after " + EntryText(utf8, *previous));
    }
    previous = &entry;
    if (const auto [at, added] = listed.emplace(entry.names.PersonID, entry.index); !added) {
      problems.push_back("directory entries " + std::to_string(at->second) + " and " +
                         std::to_string(entry.index) + " both list PersonID " +
                         std::to_string(entry.names.PersonID));
    }
  }

  for (const auto& [id, index] : listed) {
    const std::string who = "person " + std::to_string(id);
    const StoredBlock* countsBlock = image.Find(kCountsBlock, id);
    Counts counts;
    if (countsBlock == nullptr) {
      problems.push_back(who + ": no \"ItmCount\" block");
    } else {
      counts = DecodeCounts(*countsBlock);
      if (countsBlock->bytes.size() != static_cast<std::size_t>(kItemCountsSize)) {
        problems.push_back(who + ": \"ItmCount\" is " + Bytes(countsBlock->bytes.size()) +
                           ", not " + std::to_string(kItemCountsSize));
      }
    }
    if (const StoredBlock* personal = image.Find(kPersonalBlock, id); personal == nullptr) {
      problems.push_back(who + ": no \"Personal\" block");
    } else if (personal->bytes.size() != kPersonalSize) {
      problems.push_back(who + ": \"Personal\" is " + Bytes(personal->bytes.size()) + ", not " +
                         std::to_string(kPersonalSize));
    }
    for (const ListInfo& info : kLists) {
      CheckList(image.Find(info.block, id), info, countsBlock ? &counts : nullptr, who, utf8,
                problems);
    }
  }

  // Blocks under identifiers the directory does not list.
  std::map<std::uint32_t, std::string> orphans;
  for (const StoredBlock& block : image.blocks) {
    if ((block.name == kNamesBlock && block.id == kNamesId) || listed.count(block.id) != 0) continue;
    std::string& names = orphans[block.id];
    names += (names.empty() ? "" : ", ") + Quote(utf8(block.name));
  }
  for (const auto& [id, names] : orphans) {
    problems.push_back("blocks under identifier " + std::to_string(id) +
                       ", which the directory does not list: " + names);
  }
  return problems;
}

int CheckStore(const std::string& path, std::ostream& out, std::ostream& err) {
  StoreImage image;
  std::string why;
  switch (LoadStore(path, image, why)) {
    case LoadResult::kUnreadable:
      err << "qordump: " << why << "\n";
      return kUnreadable;
    case LoadResult::kNotAStore:
      out << "not a store file: " << why << "\n";
      return kProblems;
    case LoadResult::kLoaded:
      break;
  }
  const std::vector<std::string> problems = FindProblems(image);
  for (const std::string& problem : problems) out << problem << "\n";
  if (problems.empty()) out << "sound\n";
  return problems.empty() ? kOk : kProblems;
}

int CheckStore(const std::string& path, std::ostream& out) { return CheckStore(path, out, out); }

}  // namespace telvane::qordump
