#!/usr/bin/env bash
# Each case is a file put into an otherwise empty source tree: the layer check must refuse the
# ones marked "caught" and pass the others.
set -uo pipefail
script=$1
cases=(
  "caught|clinic/Rule.cpp|#include \"ui/Look.h\""
  "caught|clinic/Rule.h|#include \"print/Paper.h\""
  "caught|store/Cards.cpp|#include \"clinic/DueDates.h\""
  "caught|sheet/Sheet.cpp|#include <QMessageBox>"
  "caught|pages/Page.cpp|#include <QPrinter>"
  "caught|export/Exports.cpp|#include \"main/AppContext.h\""
  "passed|clinic/Rule.cpp|#include \"store/Database.h\""
  "passed|pages/Page.cpp|#include \"print/PrintSurface.h\""
  "passed|main/stats/Form1.cpp|#include <QDialog>"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r expect file text <<<"$c"
  tree=$(mktemp -d)
  mkdir -p "$tree/src/$(dirname "$file")"
  printf '%s\n' "$text" >"$tree/src/$file"
  if "$script" "$tree/src" 2>/dev/null; then got=passed; else got=caught; fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: $file with '$text' was $got, expected $expect"
    failed=1
  fi
  rm -rf "$tree"
done
# And the real tree holds to its layers.
"$script" || { echo "FAIL: the source tree breaks its layers"; failed=1; }
exit $failed
