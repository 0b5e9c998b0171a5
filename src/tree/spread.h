// The order in which the workers take a tree's files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace javapage {

/// Returns the order in which to take `count` items, item i lying in
/// folder `folderOf(i)` (a number below `folders`), so that workers seldom
/// meet in one folder: each folder's items are spread evenly over the whole
/// run, the k-th of n at (k + 1/2) / n of the way, in their own order.
/// Workers that create and rename files in one folder at the same moment
/// wait for each other on its lock; a large folder left to the end would
/// gather them all.
template <typename FolderOf>
std::vector<std::size_t> SpreadOverFolders(std::size_t count, std::size_t folders,
                                           const FolderOf& folderOf) {
  std::vector<std::size_t> inFolder(folders);
  for (std::size_t i = 0; i < count; ++i) ++inFolder[folderOf(i)];
  std::vector<std::size_t> taken(folders);
  std::vector<double> place(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t folder = folderOf(i);
    place[i] = (static_cast<double>(taken[folder]++) + 0.5) / static_cast<double>(inFolder[folder]);
  }
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&place](std::size_t a, std::size_t b) { return place[a] < place[b]; });
  return order;
}

}  // namespace javapage
