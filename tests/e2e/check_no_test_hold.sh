#!/bin/sh
# Usage: check_no_test_hold.sh SHIPPED_EXE HOLD_VARIANT_EXE
# The shipped installer carries none of the names of the test hold and of
# the end by force, neither in itself nor in the uninstaller it carries; the
# variant built with both (and with the uninstaller's test build) carries
# all of them, so the search is known to find them where they are.
shipped=$1
variant=$2
status=0
for name in VantorelTestHeld VantorelTestRelease VantorelTestPaused VANTOREL_TEST_HOLD_AT VANTOREL_TEST_END_WHEN; do
  if grep -q -a "$name" "$shipped"; then
    echo "FAIL: $shipped contains $name"
    status=1
  fi
  if ! grep -q -a "$name" "$variant"; then
    echo "FAIL: $variant lacks $name: the search cannot be trusted"
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok: no test hold in $shipped"
exit $status
