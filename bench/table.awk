# Prints the table of bench/run-bench.sh from its results file, one line a
# run or measurement:
#   case NAME RECORDS REPORTS LINES PROCESSING P_FLOOR DURABLE D_FLOOR P_PEAK D_PEAK DIGEST
#        P_CPU P_FLOOR_CPU
#   long MEGABYTES PROCESSING P_FLOOR PEAK
#   strace LABEL RECORDS REPORTS LINES CALLS TOP...
# Times in seconds (CPU: user and system), peaks in KB. A ratio is the median
# of each run's ratio of the program to the floor timed just after it (the
# machine's load changes less between the two). Each figure is marked
# against the aim; the cost per table line is the time above the floor of a
# processing run divided by its table lines (reports x lines), in
# microseconds.

function median(list, n,    v, i, j, t) {
  split(list, v, " ")
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function ratio(a, b) { return b + 0 > 0 ? a / b : 0 }
function mark(value, aim) { return value <= aim ? "ok  " : "over" }
function mb(kb) { return kb / 1024 }
function per_line(t, f, reports, lines) { return reports * lines > 0 ? (t - f) * 1e6 / (reports * lines) : 0 }
# The processing aim of each case (its ratio to the floor).
BEGIN {
  aim["base"] = 1.5; aim["records-2x"] = 1.5; aim["records-4x"] = 1.5
  aim["lines-2x"] = 2; aim["lines-4x"] = 2; aim["long-tables"] = 2.5; aim["short-tables"] = 1.5
}

$1 == "case" {
  name = $2
  if (!(name in runs)) { order[++cases] = name; shape[name] = sprintf("%8d %7d %5d", $3, $4, $5) }
  runs[name]++
  proc[name] = proc[name] " " $6; pfloor[name] = pfloor[name] " " $7
  dur[name] = dur[name] " " $8; dfloor[name] = dfloor[name] " " $9
  pratio[name] = pratio[name] " " ratio($6, $7); dratio[name] = dratio[name] " " ratio($8, $9)
  line_cost[name] = line_cost[name] " " per_line($6, $7, $4, $5)
  cratio[name] = cratio[name] " " ratio($13, $14)
  if ($11 > peak[name]) peak[name] = $11
  digest[name] = $12
}
$1 == "long" { long_mb = $2; long_t = $3; long_f = $4; long_peak = $5 }
$1 == "strace" {
  s_label[++straces] = $2
  s_shape[straces] = sprintf("%8d %7d %5d", $3, $4, $5)
  s_calls[straces] = $6; s_reports[straces] = $4
  s_top[straces] = ""
  for (i = 7; i <= NF; i++) s_top[straces] = s_top[straces] " " $i
}

END {
  print "aims: processing within 1.5x its floor (4x lines: 2x; long tables: 2.5x), at most 0.15 us"
  print "      per table line above it, durable within 0.8x the durable floor, time linear;"
  print "      peak memory under 16 MB and flat in the records, under 64 MB for a 1 GB line;"
  print "      at most 20 system calls per report, whatever the records and table lines"
  if (trees != "") print "trees: " trees
  print ""
  printf "%-12s %8s %7s %5s %4s | %-44s | %-25s | %-12s %s\n", "", "", "", "", "",
         "fsync a no-op (eatmydata)", "durable", "", ""
  printf "%-12s %8s %7s %5s %4s | %7s %6s %5s %4s %5s %7s %4s | %7s %6s %5s %4s | %7s %4s %s\n",
         "case", "records", "reports", "lines", "runs", "vantrel", "floor", "ratio", "", "cpu",
         "us/line", "", "vantrel", "floor", "ratio", "", "peak MB", "", "bytes"
  for (c = 1; c <= cases; c++) {
    n = order[c]; k = runs[n]
    p = median(proc[n], k); pf = median(pfloor[n], k)
    d = median(dur[n], k); df = median(dfloor[n], k)
    pr = median(pratio[n], k); dr = median(dratio[n], k); cr = median(cratio[n], k)
    lc = median(line_cost[n], k)
    P[n] = p; D[n] = d; M[n] = peak[n]
    printf "%-12s %s %4d | %7.2f %6.2f %5.2f %s %5.2f %7.3f %s | %7.2f %6.2f %5.2f %s | %7.1f %s %s\n",
           n, shape[n], k, p, pf, pr, mark(pr, n in aim ? aim[n] : 1.5), cr, lc, mark(lc, 0.15),
           d, df, dr, mark(dr, 0.8), mb(peak[n]), mark(mb(peak[n]), 16), digest[n]
  }
  print "(times and ratios: medians, in seconds; ratio: of each run to the floor just after it;"
  print " cpu: the same ratio of user and system CPU time, which the machine's load moves less;"
  print " us/line: microseconds per table line above the floor;"
  print " peak: the largest of the case's durable runs, nothing preloaded; bytes: digest of what"
  print " the first processing run left in MESSAGE.CTL and the report files)"
  print ""
  printf "growth 1x -> 2x -> 4x records: processing x%.2f, x%.2f; durable x%.2f, x%.2f; peak x%.2f, x%.2f\n",
         ratio(P["records-2x"], P["base"]), ratio(P["records-4x"], P["base"]),
         ratio(D["records-2x"], D["base"]), ratio(D["records-4x"], D["base"]),
         ratio(M["records-2x"], M["base"]), ratio(M["records-4x"], M["base"])
  printf "growth 1x -> 2x -> 4x lines:   processing x%.2f, x%.2f; durable x%.2f, x%.2f; peak x%.2f, x%.2f\n",
         ratio(P["lines-2x"], P["base"]), ratio(P["lines-4x"], P["base"]),
         ratio(D["lines-2x"], D["base"]), ratio(D["lines-4x"], D["base"]),
         ratio(M["lines-2x"], M["base"]), ratio(M["lines-4x"], M["base"])
  print "(linear: time x2 and x4; flat: peak x1)"
  if (long_mb != "") {
    print ""
    printf "one line of %d MB in front of a report (fsync a no-op): vantrel %.2f s, floor %.2f s;\n",
           long_mb, long_t, long_f
    printf "  peak %.1f MB %s (aim: under 64 MB)\n", mb(long_peak), mark(mb(long_peak), 64)
  }
  if (straces > 0) {
    print ""
    printf "%-14s %8s %7s %5s | %9s %10s %4s | %s\n", "system calls", "records", "reports",
           "lines", "calls", "per report", "", "most called (strace -c -f, durable run)"
    for (s = 1; s <= straces; s++) {
      per = ratio(s_calls[s], s_reports[s])
      printf "%-14s %s | %9d %10.1f %s |%s\n", s_label[s], s_shape[s], s_calls[s], per,
             mark(per, 20), s_top[s]
    }
  }
}
