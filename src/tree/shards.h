// A site tree published in shards, a step at a time, so that a job engine
// (GNU parallel) may spread the steps over cores and machines: the
// declarations of each shard's sources, then each shard's pages against
// every table, then the rest of the tree. The tree so made is byte for byte
// the tree one Publish of all the shards' sources makes, its record included.
// Steps 2 and 3 take the sources of all the tables merged in byte order of
// page paths, whatever the shards and the order the tables are named in.
#pragma once

#include "tree/options.h"

namespace javapage {

/// Step 1: writes the declarations table of the sources of `options` to
/// options.declarationsOut, atomically (see tree/declarations_file.h).
/// Returns 0, 1 when a source was reported (a missing one, a page clash,
/// one that cannot be read: it is then in the table unread) or the table
/// could not be written, 2 when the source list was refused.
int WriteDeclarations(const TreeOptions& options);

/// Step 2: writes the pages of the sources of `options`, as Publish would,
/// their names resolved against every table of options.withDeclarations,
/// and, with options.usesOut, the shard's uses table (tree/uses_file.h).
/// No index, list of types or record. Returns 2 with nothing written when
/// a table cannot be read or is of another version, when two tables hold
/// one page or a source is in none of them; else as Publish.
int PublishShard(const TreeOptions& options);

/// Step 3: writes every index, the list of types, the stylesheet and the
/// script, and the record, of the tree that the tables of
/// options.withDeclarations declare and the uses tables of
/// options.withUses say was written. Returns 2 with nothing written when a
/// table cannot be read or is of another version, when two tables hold one
/// page or a page is in no declarations table; else as Publish.
int PublishIndexes(const TreeOptions& options);

}  // namespace javapage
