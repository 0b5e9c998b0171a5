#include "tree/walk.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/platform.h"
#include "tree/paths.h"
#include "util/ascii.h"
#include "util/digest.h"
#include "util/threads.h"

namespace javapage {
namespace {

constexpr std::string_view JAVA = ".java";
constexpr std::size_t LIST_CHUNK = 64 * 1024;

bool IsJavaName(std::string_view name) {
  return name.size() >= JAVA.size() &&
         EqualIgnoringAsciiCase(name.substr(name.size() - JAVA.size()), JAVA);
}

// True when `a` and `b` name one entry of a folder.
bool SameName(std::string_view a, std::string_view b) {
  return platform::NAMES_IGNORE_CASE ? EqualIgnoringAsciiCase(a, b) : a == b;
}

// An order in which the names SameName takes for one come together.
bool NameLess(std::string_view a, std::string_view b) {
  if (!platform::NAMES_IGNORE_CASE) return a < b;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return FoldAsciiCase(static_cast<unsigned char>(x)) <
           FoldAsciiCase(static_cast<unsigned char>(y));
  });
}

// A path's lexical form: its root and its components without "." and
// empty ones, each ".." folded into the component before it where there is
// one (at the root of an absolute path there is nothing above: it is
// dropped).
struct LexicalPath {
  bool absolute = false;
  std::string root;  ///< "/", "C:/", "//server/share/" (separators as '/'); empty when relative
  std::vector<std::string_view> parts;

  // The components from `from` on, '/'-separated.
  std::string Joined(std::size_t from = 0) const {
    std::string joined;
    for (std::size_t i = from; i < parts.size(); ++i) {
      if (i > from) joined += '/';
      joined += parts[i];
    }
    return joined;
  }
};

LexicalPath Lexical(std::string_view path) {
  LexicalPath lexical;
  const std::size_t rootLength = platform::RootLength(path);
  lexical.absolute = rootLength > 0;
  lexical.root = path.substr(0, rootLength);
  std::replace_if(lexical.root.begin(), lexical.root.end(), platform::IsPathSeparator, '/');
  std::size_t begin = rootLength;
  while (begin <= path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
    const std::string_view part = path.substr(begin, end - begin);
    if (part == "..") {
      if (!lexical.parts.empty() && lexical.parts.back() != "..") {
        lexical.parts.pop_back();
      } else if (!lexical.absolute) {
        lexical.parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      lexical.parts.push_back(part);
    }
    begin = end + 1;
  }
  return lexical;
}

class Walker {
 public:
  Walker(const TreeOptions& options, const ReportFn& report, const ReportFn& notice)
      : options_(options), report_(report), notice_(notice), outDir_(Absolute(options.outDir)) {}

  // The list held a NUL byte though not NUL-separated.
  bool refused() const { return refused_; }

  void Add(const std::string& path) {
    if (platform::IsDirectory(path)) {
      Walk(path);
    } else {
      AddNamed(path);
    }
  }

  // Reads the list file and adds each of its entries.
  void AddList(const std::string& list) {
    const char separator = options_.nullSeparated ? '\0' : '\n';
    platform::Source file;
    const bool fromInput = list == "-";
    if (!fromInput && !file.Open(list)) {
      Report(FailureLine(list, "cannot open", file.error()));
      return;
    }
    const std::size_t before = sources_.size(), reportedBefore = reported_;
    const auto chunk = std::make_unique_for_overwrite<char[]>(LIST_CHUNK);
    std::string entry;
    int inError = 0;
    for (;;) {
      const std::ptrdiff_t got = fromInput ? platform::ReadIn(chunk.get(), LIST_CHUNK, inError)
                                           : file.Read(chunk.get(), LIST_CHUNK);
      if (got < 0) {
        if (!platform::Interrupted()) {
          const int error = fromInput ? inError : file.error();
          Report(FailureLine(list, "cannot read", error));
        }
        return;
      }
      if (got == 0 || platform::Interrupted()) break;
      std::string_view rest(chunk.get(), static_cast<std::size_t>(got));
      for (std::size_t end; (end = rest.find(separator)) != rest.npos;
           rest.remove_prefix(end + 1)) {
        entry += rest.substr(0, end);
        if (!AddEntry(list, entry)) return;
        entry.clear();
      }
      entry += rest;
    }
    if (!AddEntry(list, entry)) return;
    if (sources_.size() == before && reported_ == reportedBefore && !platform::Interrupted())
      Report("javapage: '" + list + "' lists no files");
  }

  // Sources are told apart by the file each is (see Identity): the same
  // file found twice, as through overlapping folders, is taken once. Asked
  // before the first is added, when more than one PATH or a list is given.
  void Identify() { identify_ = true; }

  // The sources, each file taken once, each page path taken by the first
  // source that maps to it.
  SourceList Sources() {
    if (identify_) DropSameFiles();
    std::vector<std::uint32_t> order(sources_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return NameLess(sources_.pagePath(a), sources_.pagePath(b));
    });
    std::vector<bool> dropped(sources_.size());
    for (std::size_t first = 0, i = 1; i < order.size(); ++i) {
      const std::size_t kept = order[first], other = order[i];
      if (!SameName(sources_.pagePath(other), sources_.pagePath(kept))) {
        first = i;
        continue;
      }
      dropped[other] = true;
      if (Absolute(sources_.path(other)) != Absolute(sources_.path(kept)))
        Report("javapage: '" + std::string(sources_.path(other)) + "' maps to the same page as '" +
               std::string(sources_.path(kept)) + "'");
    }
    sources_.Drop(dropped);
    return std::move(sources_);
  }

 private:
  void Report(const std::string& line) {
    ++reported_;
    report_(line);
  }

  static constexpr std::uint32_t NAMED = static_cast<std::uint32_t>(-1);

  // Adds a source walked from walkedRoots_[root], or NAMED.
  void AddSource(const std::string& path, const std::string& page, std::uint32_t root) {
    sources_.Add(path, page, root == NAMED);
    if (!identify_) return;
    rootOf_.push_back(root);
    Digest digest;
    digest.Add(Identity(sources_.size() - 1));
    identities_.push_back(digest.Value());
  }

  // The file source `i` is, the same text however it was reached: a walked
  // source's root resolved and its path below it; a named source's folder
  // resolved and its name.
  std::string Identity(std::size_t i) {
    const std::string_view path = sources_.path(i);
    if (rootOf_[i] != NAMED) {
      const WalkedRoot& root = walkedRoots_[rootOf_[i]];
      return InFolder(root.canonical, Folded(std::string(path.substr(root.prefix))));
    }
    const std::size_t slash = NameStart(path);
    const std::string folder = slash == 0 ? std::string(".") : std::string(path.substr(0, slash));
    if (folder != lastFolder_) {
      lastFolder_ = folder;
      lastFolderCanonical_ = Canonical(folder);
    }
    return InFolder(lastFolderCanonical_, Folded(std::string(path.substr(slash))));
  }

  // `dir` resolved, links and all, in Comparable form; made absolute
  // lexically when it cannot be resolved.
  std::string Canonical(const std::string& dir) {
    std::string real;
    return platform::RealPath(dir, real) ? Comparable(std::move(real)) : Absolute(dir);
  }

  // Drops each source that is a file an earlier source is, quietly.
  void DropSameFiles() {
    std::vector<std::uint32_t> order(sources_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return identities_[a] < identities_[b];
    });
    std::vector<bool> dropped(sources_.size());
    for (std::size_t first = 0, i = 1; i < order.size(); ++i) {
      if (identities_[order[i]] != identities_[order[first]]) {
        first = i;
        continue;
      }
      // One digest: the same file when the texts are the same too.
      const std::string identity = Identity(order[i]);
      for (std::size_t k = first; k < i; ++k) {
        if (!dropped[order[k]] && Identity(order[k]) == identity) {
          dropped[order[i]] = true;
          break;
        }
      }
    }
    sources_.Drop(dropped);
  }

  // Adds the list's next entry; false, the list refused, when it holds a
  // NUL byte though the list is not NUL-separated (its paths are cut).
  bool AddEntry(const std::string& list, std::string& entry) {
    ++listLine_;
    if (!options_.nullSeparated) {
      if (entry.find('\0') != entry.npos) {
        Report("javapage: '" + list + "' line " + std::to_string(listLine_) +
               " holds a NUL byte (use --null for NUL-separated lists)");
        refused_ = true;
        return false;
      }
      if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    }
    if (!entry.empty()) AddNamed(entry);
    return true;
  }

  // A file named directly: below the current directory it keeps its path
  // there, elsewhere its own folder is its root.
  void AddNamed(const std::string& path) {
    const LexicalPath lexical = Lexical(path);
    if (lexical.parts.empty() || lexical.parts.back() == "..") {
      // Names no file: "", "a/.." and the like are folders or nothing.
      Report("javapage: Unable to open input file '" + path +
             "': " + platform::ErrorText(platform::FAILED_NOT_FOUND));
      return;
    }
    // Missing, a folder or no regular file (a FIFO would block the run):
    // told now, before anything is written.
    int error = 0;
    const platform::PathKind kind = platform::KindOf(path, error);
    if (kind != platform::PathKind::FILE) {
      Report("javapage: Unable to open input file '" + path + "': " +
             platform::ErrorText(kind == platform::PathKind::DIRECTORY ? platform::FAILED_DIRECTORY
                                 : kind == platform::PathKind::OTHER ? platform::FAILED_NOT_REGULAR
                                                                     : error));
      return;
    }
    const LexicalPath& base = Base();
    if (!lexical.absolute && options_.base.empty() && lexical.parts.front() != "..") {
      AddSource(path, PagePathOf(lexical.Joined()), NAMED);
      return;
    }
    const LexicalPath absolute = Absolute(lexical);
    if (base.absolute && absolute.absolute && SameName(base.root, absolute.root) &&
        base.parts.size() < absolute.parts.size() &&
        std::equal(base.parts.begin(), base.parts.end(), absolute.parts.begin(), SameName)) {
      AddSource(path, PagePathOf(absolute.Joined(base.parts.size())), NAMED);
      return;
    }
    // Outside the base it keeps its whole path, its root as a folder of
    // its own ("/a/B.java": "a/B.java", "C:\a\B.java": "C/a/B.java"), as
    // archivers store such paths; without an absolute form, its name.
    if (!absolute.absolute) {
      AddSource(path, PagePathOf(std::string(absolute.parts.back())), NAMED);
      return;
    }
    std::string page = RootFolders(absolute.root);
    const std::string rest = absolute.Joined();
    if (!page.empty()) page += '/';
    page += rest;
    AddSource(path, PagePathOf(page), NAMED);
  }

  // The folders a root stands for below the output folder: "/" none,
  // "C:/" "C", "//server/share/" "server/share".
  static std::string RootFolders(std::string_view root) {
    std::string folders;
    for (const char c : root) {
      if (c == '/') {
        if (!folders.empty() && folders.back() != '/') folders += '/';
      } else if (c != ':') {
        folders += c;
      }
    }
    while (!folders.empty() && folders.back() == '/') folders.pop_back();
    return folders;
  }

  // The folder that named files keep their paths below: --base, made
  // absolute, or the current directory.
  const LexicalPath& Base() {
    if (!baseRead_) {
      baseText_ = options_.base.empty() ? std::string() : Absolute(options_.base);
      base_ = options_.base.empty() ? CurrentDirectory() : Lexical(baseText_);
      baseRead_ = true;
    }
    return base_;
  }

  // `lexical` made absolute from the current directory (as it is when that
  // cannot be read).
  LexicalPath Absolute(const LexicalPath& lexical) {
    if (lexical.absolute) return lexical;
    LexicalPath absolute = CurrentDirectory();
    if (!absolute.absolute) return lexical;
    for (const std::string_view part : lexical.parts) {
      if (part == ".." && !absolute.parts.empty()) {
        absolute.parts.pop_back();
      } else if (part != "..") {
        absolute.parts.push_back(part);
      }
    }
    return absolute;
  }

  // Walks `root` depth first, the entries of each folder in byte order:
  // the folders are listed by up to `jobs` threads at once, then their
  // sources and failures taken in that order.
  void Walk(const std::string& rootPath) {
    const std::string_view root = TrimSeparators(rootPath);
    CurrentDirectory();  // read before the threads share it
    rootReal_.clear();
    if (!options_.followLinks && platform::RealPath(std::string(root), rootReal_))
      rootReal_ = Comparable(rootReal_);
    const auto walkedRoot = static_cast<std::uint32_t>(walkedRoots_.size());
    if (identify_)
      walkedRoots_.push_back({Canonical(std::string(root)), PathBelow(root, {}).size()});
    std::deque<Listing> listings(1);
    ListAll(root, listings);
    const std::size_t before = sources_.size(), reportedBefore = reported_;
    bool anyOutside = false;

    std::vector<const Listing*> pending{&listings.front()};  // the next on top
    while (!pending.empty() && !platform::Interrupted()) {
      const Listing& folder = *pending.back();
      pending.pop_back();
      if (folder.skipped) continue;
      if (!folder.listed) {
        Report(FailureLine(FolderPath(root, folder.rel), "cannot list", folder.error));
        continue;
      }
      const auto each = [&](const std::string& names, const auto& take) {
        for (std::size_t at = 0; at < names.size();) {
          const std::size_t end = names.find('\0', at);
          take(PathBelow(root, InFolder(folder.rel, std::string_view(names).substr(at, end - at))));
          at = end + 1;
        }
      };
      each(folder.outside, [&](const std::string& path) {
        notice_("javapage: '" + path + "': a link to a file outside '" + std::string(root) +
                "', passed over (--follow-links follows it)");
        anyOutside = true;
      });
      each(folder.notRegular, [&](const std::string& path) {
        Report("javapage: Unable to open input file '" + path +
               "': " + platform::ErrorText(platform::FAILED_NOT_REGULAR));
      });
      for (std::size_t at = 0; at < folder.files.size();) {
        const std::size_t end = folder.files.find('\0', at);
        const std::string below =
            InFolder(folder.rel, std::string_view(folder.files).substr(at, end - at));
        AddSource(PathBelow(root, below), PagePathOf(below), walkedRoot);
        at = end + 1;
      }
      for (auto sub = folder.subfolders.rbegin(); sub != folder.subfolders.rend(); ++sub)
        pending.push_back(&listings[*sub]);
    }
    if (sources_.size() == before && !anyOutside && reported_ == reportedBefore &&
        !platform::Interrupted())
      Report("javapage: '" + std::string(root) + "' holds no .java files");
  }

  // The path of folder `rel` below `root`.
  static std::string FolderPath(std::string_view root, std::string_view rel) {
    return rel.empty() ? std::string(root) : PathBelow(root, rel);
  }

  // One folder of a walk, below its root.
  struct Listing {
    std::string rel;       // "" for the root itself
    bool skipped = false;  // the output folder: it holds pages, no sources
    bool listed = false;
    int error = 0;                        // why it could not be listed
    std::string files;                    // the .java names, in byte order, each ended by NUL
    std::string outside;                  // the same for links to files outside the root
    std::string notRegular;               // and for FIFOs, devices and sockets
    std::vector<std::size_t> subfolders;  // in byte order of their names
  };

  // Lists every folder below `root`, starting with `listings`' only one
  // (the root), on up to `jobs` threads (the calling one among them), each
  // taking the next folder still to list; every subfolder found is added.
  void ListAll(std::string_view root, std::deque<Listing>& listings) {
    std::mutex lock;
    std::condition_variable more;
    std::vector<std::size_t> toList{0};
    std::size_t busy = 0;  // threads listing a folder now
    bool outOfMemory = false;
    const auto work = [&] {
      std::vector<Found> entries;
      std::string names;
      std::unique_lock<std::mutex> hold(lock);
      for (;;) {
        more.wait(hold, [&] { return !toList.empty() || busy == 0 || outOfMemory; });
        if (toList.empty() || outOfMemory || platform::Interrupted()) break;
        Listing& folder = listings[toList.back()];
        toList.pop_back();
        ++busy;
        hold.unlock();
        // The folder is this thread's alone until its subfolders are added.
        bool ok = true;
        try {
          entries.clear();
          names.clear();
          List(root, folder, entries, names);
          const auto name = [&names](const Found& entry) {
            return std::string_view(names.data() + entry.at);
          };
          std::sort(entries.begin(), entries.end(),
                    [&](const Found& a, const Found& b) { return name(a) < name(b); });
          for (const Found& entry : entries) {
            if (entry.kind == Found::FOLDER) continue;
            std::string& files = entry.kind == Found::SOURCE    ? folder.files
                                 : entry.kind == Found::OUTSIDE ? folder.outside
                                                                : folder.notRegular;
            files.append(name(entry));
            files += '\0';
          }
        } catch (const std::bad_alloc&) {
          ok = false;
        }
        hold.lock();
        --busy;
        try {
          if (!ok) throw std::bad_alloc();
          for (const Found& entry : entries) {
            if (entry.kind != Found::FOLDER) continue;
            const std::string_view name(names.data() + entry.at);
            folder.subfolders.push_back(listings.size());
            listings.emplace_back().rel = InFolder(folder.rel, name);
            toList.push_back(listings.size() - 1);
          }
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
        more.notify_all();
      }
      more.notify_all();
    };
    RunOnThreads(options_.jobs, work, [&] {
      const std::lock_guard<std::mutex> hold(lock);
      outOfMemory = true;
      more.notify_all();
    });
    if (outOfMemory) throw std::bad_alloc();
  }

  // An entry of a folder being listed: its name at `at` in the names
  // kept for the listing, each ended by NUL.
  struct Found {
    enum Kind {
      SOURCE,
      FOLDER,
      OUTSIDE,      // a link to a file outside the root
      NOT_REGULAR,  // a FIFO, device or socket with a source's name
    };
    std::size_t at;
    Kind kind;
  };

  // Lists one folder into `entries` and `names`: its subfolders and .java
  // files, in the directory's own order.
  void List(std::string_view root, Listing& folder, std::vector<Found>& entries,
            std::string& names) {
    const std::string dir = FolderPath(root, folder.rel);
    if (!folder.rel.empty() && Absolute(dir) == outDir_) {
      folder.skipped = true;
      return;
    }
    folder.listed = platform::VisitDirectory(
        dir,
        [&](const platform::DirEntry& entry) {
          using Kind = platform::DirEntry::Kind;
          Found::Kind kind = Found::FOLDER;
          if (entry.kind == Kind::FILE && IsJavaName(entry.name)) {
            kind = entry.link && !options_.followLinks && !Inside(PathBelow(dir, entry.name))
                       ? Found::OUTSIDE
                       : Found::SOURCE;
          } else if (entry.kind == Kind::OTHER && !entry.link && IsJavaName(entry.name)) {
            kind = Found::NOT_REGULAR;
          } else if (entry.kind != Kind::DIRECTORY) {
            return true;
          }
          entries.push_back({names.size(), kind});
          names.append(entry.name);
          names += '\0';
          return true;
        },
        folder.error);
  }

  // True when the file `path` names, links resolved, lies below the root
  // being walked.
  bool Inside(const std::string& path) const {
    std::string target;
    if (rootReal_.empty() || !platform::RealPath(path, target)) return false;
    target = Comparable(std::move(target));
    return target.size() > rootReal_.size() && target.starts_with(rootReal_) &&
           (rootReal_.back() == '/' || target[rootReal_.size()] == '/');
  }

  // A resolved path with '/' for separators, letter case folded where
  // names ignore it.
  static std::string Comparable(std::string path) {
    std::replace_if(path.begin(), path.end(), platform::IsPathSeparator, '/');
    return Folded(std::move(path));
  }

  const LexicalPath& CurrentDirectory() {
    if (!cwdRead_) {
      cwdText_ = platform::CurrentDirectory();
      cwd_ = Lexical(cwdText_);
      cwdRead_ = true;
    }
    return cwd_;
  }

  // `path` made absolute from the current directory, in lexical form: the
  // same text for the same place however it is spelled (in whatever letter
  // case, where names ignore it).
  std::string Absolute(std::string_view path) {
    const LexicalPath lexical = Lexical(path);
    if (lexical.absolute) return Folded(lexical.root + lexical.Joined());
    LexicalPath absolute = CurrentDirectory();
    for (const std::string_view part : lexical.parts) {
      if (part == ".." && !absolute.parts.empty()) {
        absolute.parts.pop_back();
      } else if (part != "..") {
        absolute.parts.push_back(part);
      }
    }
    return Folded(absolute.root + absolute.Joined());
  }

  static std::string Folded(std::string path) {
    if (platform::NAMES_IGNORE_CASE) {
      for (char& c : path) c = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(c)));
    }
    return path;
  }

  bool identify_ = false;
  // A walked root: Canonical, and where its sources' paths go below it.
  struct WalkedRoot {
    std::string canonical;
    std::size_t prefix;
  };
  std::vector<WalkedRoot> walkedRoots_;
  std::vector<std::uint32_t> rootOf_;             // each source's root in it, or NAMED
  std::vector<std::uint64_t> identities_;         // the digest of each source's Identity
  std::string lastFolder_, lastFolderCanonical_;  // a named source's folder, as Identity saw it
  const TreeOptions& options_;
  const ReportFn& report_;
  const ReportFn& notice_;
  std::size_t reported_ = 0;
  std::size_t listLine_ = 0;  // the list's entries read so far
  bool refused_ = false;
  std::string rootReal_;  // the walked root, resolved and Comparable; empty: unknown
  bool cwdRead_ = false;
  bool baseRead_ = false;
  std::string baseText_;
  LexicalPath base_;
  std::string cwdText_;
  LexicalPath cwd_;
  std::string outDir_;
  SourceList sources_;
};

}  // namespace

FoundSources FindSources(const TreeOptions& options, const ReportFn& report,
                         const ReportFn& notice) {
  Walker walker(options, report, notice);
  if (options.sources.size() + (options.filesFrom.empty() ? 0 : 1) > 1) walker.Identify();
  for (const std::string& path : options.sources) walker.Add(path);
  if (!options.filesFrom.empty()) walker.AddList(options.filesFrom);
  if (walker.refused()) return {{}, true};
  return {walker.Sources(), false};
}

}  // namespace javapage
