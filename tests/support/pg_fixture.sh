#!/usr/bin/env bash
# The private cluster of a test run: `setup` makes it anew with the migrated and seeded
# korva database (the template every test database is copied from); `cleanup` removes it.
set -euo pipefail
korva="$1"; action="$2"
: "${KORVA_VAR:?KORVA_VAR must name the test cluster folder}"
export KORVA_DB_FAST=1

remove_cluster() {
  if [[ -d "$KORVA_VAR" ]]; then
    "$korva" db down >/dev/null 2>&1 || true
    rm -rf "$KORVA_VAR"
  fi
}

case "$action" in
  setup)
    remove_cluster
    "$korva" db reset
    ;;
  cleanup)
    remove_cluster
    ;;
  *)
    echo "usage: pg_fixture.sh KORVA_BINARY setup|cleanup" >&2
    exit 2
    ;;
esac
