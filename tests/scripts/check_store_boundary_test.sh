#!/usr/bin/env bash
# scripts/check-store-boundary on one tiny source file per case, each either caught or let pass,
# and then on the real tree, which must pass.
#   check_store_boundary_test.sh <source folder>
set -uo pipefail
check=$1/scripts/check-store-boundary
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

n=0
# expected | file | its text, \n between lines
while IFS='|' read -r expected file text; do
  expected=${expected//[[:space:]]/}
  file=${file//[[:space:]]/}
  text=${text# }
  n=$((n + 1))
  mkdir -p "$(dirname "$work/$n/$file")"
  printf '%b\n' "$text" >"$work/$n/$file"
  output=$("$check" "$work/$n" 2>&1)
  status=$?
  case $expected in
    caught)
      [ $status = 1 ] && grep -qF "$work/$n/$file:" <<<"$output" || fail "not caught: $file: $text"
      ;;
    passes)
      [ $status = 0 ] || fail "caught, though it holds no SQL: $file: $text: $output"
      ;;
  esac
done <<'EOF'
caught | src/main/Lower.cpp    | auto q = QStringLiteral("select name from cards where id = ?");
caught | src/main/Mixed.cpp    | auto q = QStringLiteral("Insert Into cards (name) VALUES (?)");
caught | src/main/Update.cpp   | auto q = QStringLiteral("update \\"儿童建卡数据库\\" set name = ?");
caught | src/main/Delete.cpp   | auto q = QStringLiteral("Delete From cards");
caught | src/main/Create.cpp   | auto q = QStringLiteral("CREATE INDEX %1 ON %2 (%3)");
caught | src/main/Where.cpp    | sql += QStringLiteral(" WHERE %1 = :value");
caught | src/main/WhereOnly.h  | sql += QStringLiteral(" where ");
caught | src/main/And.cpp      | sql += QStringLiteral(" AND name like ?");
caught | src/main/Order.cpp    | sql += QStringLiteral(" ORDER BY rowid");
caught | src/main/Begin.cpp    | db.exec(QStringLiteral("BEGIN"));
caught | src/main/Immediate.cpp| db.exec(QStringLiteral("begin immediate"));
caught | src/main/Commit.cpp   | db.exec(QStringLiteral("Commit"));
caught | src/main/Rollback.cpp | db.exec(QStringLiteral("ROLLBACK;"));
caught | src/main/Pragma.cpp   | db.exec(QStringLiteral("pragma journal_mode = wal"));
caught | src/main/Split.cpp    | auto q = QStringLiteral("SELECT a, b "\n                        "FROM cards");
caught | src/main/Raw.cpp      | auto q = R"sql(\n    select *\n    from cards\n)sql";
caught | src/main/Quote.cpp    | auto q = QChar('"') + QStringLiteral("select * from cards");
caught | data/Sqlite.cpp       | #include <sqlite3.h>
caught | data/Pq.cpp           | #  include <postgresql/libpq-fe.h>
caught | resources/Pq.h        | #include "libpq-fe.h"
caught | src/ui/QtSql.cpp      | #include <QSqlQuery>
caught | src/ui/Handles.cpp    | #include "store/Statements.h"
passes | src/store/Cards.cpp   | #include <sqlite3.h>\nauto q = QStringLiteral("SELECT * FROM cards WHERE id = ?");
passes | src/main/Texts.cpp    | auto a = QStringLiteral("查询"), b = QStringLiteral("从 %1 到 %2 的接种");
passes | src/main/English.cpp  | auto a = QStringLiteral("Select one from the list"), b = QStringLiteral("Update available");
passes | src/main/Words.cpp    | auto a = QStringLiteral("Where is the card?"), b = QStringLiteral("Delete the card?");
passes | src/main/Choice.cpp   | list->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
passes | src/main/Option.cpp   | if (arg == u"--where" || arg == u"--from") return;
passes | src/main/Commit.cpp   | auto a = QStringLiteral("Commit the changes"), b = QStringLiteral("Order by date");
passes | src/main/Comment.cpp  | // "SELECT * FROM cards" is written in src/store\nint n = 1'000'000; /* "BEGIN" */
EOF

"$check" >/dev/null 2>&1 || fail "the real tree does not pass: $("$check" 2>&1)"
[ $failures = 0 ] || exit 1
echo "$n cases and the real tree checked"
