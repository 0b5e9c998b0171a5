# Precision and recall by kind of the resolver's links against an oracle's,
# read from two files of lines
#   <path> <line> <column> <name> <declaration path> <declaration line> <kind>
# the oracle's first. Prints a table of each kind in `kinds` (the oracle
# named `oracle`, what it finds called `noun`s) and the figures of all;
# writes each false link and each miss to `misses`. Exits 1 when a kind's
# precision is below 99.9%, its recall below its floor in `floors`
# ("kind=N ...", optional), or all the recall below `floor`%.
# Usage: awk -v kinds="..." -v oracle=javac -v noun=name -v misses=FILE
#            -v floor=N [-v floors="kind=N ..."] -f kind_figures.awk ORACLE OURS
FNR == NR { key = $1 " " $2 " " $3; javac[key] = $5 " " $6; kind[key] = $7; ++total[$7]; ++all; next }
{ key = $1 " " $2 " " $3; ++ours[$7]
  if (javac[key] == $5 " " $6) { ++agreed[$7]; ++found[kind[key]]; ++agreedAll; hit[key] = 1 }
  else print "false link: " $0 (key in javac ? " (" oracle ": " javac[key] " " kind[key] ")" : "") >misses }
END {
  for (key in javac) if (!(key in hit)) {
    ++missed[kind[key]]
    if (!(kind[key] in example)) example[kind[key]] = key " " javac[key]
    print "missed: " key " " javac[key] " " kind[key] >misses
  }
  print "| kind | " oracle " | ours | agree | precision | recall | a " noun " missed |"
  print "|---|---|---|---|---|---|---|"
  count = split(kinds, names, " ")
  n = split(floors, pairs, " ")
  for (p = 1; p <= n; ++p) { split(pairs[p], kv, "="); least[kv[1]] = kv[2] }
  bad = 0
  for (n = 1; n <= count; ++n) {
    k = names[n]
    precision = ours[k] ? 100 * agreed[k] / ours[k] : 100
    recall = total[k] ? 100 * found[k] / total[k] : 100
    printf "| %s | %d | %d | %d | %.3f%% | %.1f%% | %s |\n", k, total[k], ours[k], agreed[k],
      precision, recall, example[k]
    if (precision < 99.9) bad = 1
    if (recall < least[k]) { printf "recall of %s below its floor of %s%%\n", k, least[k]; bad = 1 }
  }
  recall = all ? 100 * agreedAll / all : 100
  printf "all: %s %d %ss, %d agree: recall %.1f%%\n", oracle, all, noun, agreedAll, recall
  if (recall < floor) bad = 1
  exit bad
}
