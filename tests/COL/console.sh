#!/bin/sh
# The standard streams on a console. On a pseudo-terminal (script), a test program's child
# role writes text of its code page through COLstandardOutput and COLstandardError, and
# Skelwin names a directory; the terminal must get the characters themselves, in its own
# UTF-8. Then two threads write to one sink at once, and every byte must arrive once. Under Wine the terminal is a Windows console, which keeps a code page of its own.
#   console.sh <COLtests> <Skelwin> <role's text> <directory>
# The texts are in UTF-8; a program whose name ends in .exe runs under Wine.
set -u
tests=$1 skelwin=$2 text=$3 directory=$4

if command -v wine64 >/dev/null 2>&1; then wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64
else wine=wine; fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Natively, Skelwin's registry and lock live in a store of this run's own.
store=$(mktemp -d) || exit 1
trap 'rm -rf "$store"' EXIT
export PLAT_REGISTRY_DIR="$store"

failed=0
# terminal_of <program> <arguments>...: runs the program on a terminal of its own and sets
# got to what the terminal got, the console's cursor moves taken out. With output set to a
# file, the program's standard output starts there instead.
output=""
terminal_of() {
  case $1 in *.exe) set -- "$wine" "$@" ;; esac
  command=""
  for word in "$@"; do command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"; done
  [ -n "$output" ] && command="$command >'$output'"
  got=$(timeout 120 script -qec "exec $command </dev/null" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g')
}

# among_got <text> <why>, absent_from_got <text> <why>: whether the terminal got the text.
among_got() {
  if printf '%s' "$got" | grep -qF -- "$1"; then
    printf 'ok: %s\n' "$2"
  else
    printf 'FAILED: %s: %s is not among what the terminal got:\n%s\n' "$2" "$1" "$got"
    failed=1
  fi
}
absent_from_got() {
  if printf '%s' "$got" | grep -qF -- "$1"; then
    printf 'FAILED: %s: the terminal got %s:\n%s\n' "$2" "$1" "$got"
    failed=1
  else
    printf 'ok: %s\n' "$2"
  fi
}

# The standard streams pointed elsewhere while the program runs: from the terminal to a
# file and back, and from a file to the terminal. Each write goes where its descriptor
# leads then, to a terminal through the console's road (the text's own characters).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
redirected_on_terminal() {
  file=$store/redirected.txt
  terminal_of "$tests" --test-child-role=PointsTheStandardStreamsAtAFileAndBack "$(windows_path "$file")"
  among_got "before:$text" "shown before the streams are pointed at a file"
  among_got "file:same" "the file got the bytes of all three streams unchanged"
  absent_from_got "out:$text" "nothing written while the streams led to the file reached the terminal"
  among_got "after:$text" "standard output shown again once pointed back"
  among_got "errafter:$text" "standard error shown again once pointed back"
  among_got "twoafter:$text" "the second output stream shown again once pointed back"

  case $tests in *.exe) console='CONOUT$' ;; *) console=$(windows_path /dev/tty) ;; esac
  output=$store/started.txt
  terminal_of "$tests" --test-child-role=PointsStandardOutputAtTheConsole "$console"
  output=""
  among_got "console:$text" "standard output started on a file, then shown on the console"
  among_got "console2:$text" "the second output stream started on a file, then shown on the console"
  if grep -q '^start:' "$store/started.txt"; then printf 'ok: the file got what came before\n'
  else printf 'FAILED: the file did not get what came before\n'; failed=1; fi
}

# on_terminal <expected text> <program> <arguments>...: looks for the text in what the
# terminal got from the program.
on_terminal() {
  expected=$1; shift
  terminal_of "$@"
  if printf '%s' "$got" | grep -qF -- "$expected"; then
    printf 'ok: %s\n' "$expected"
  else
    printf 'FAILED: %s is not among what the terminal got:\n' "$expected"
    printf '%s\n' "$got"
    failed=1
  fi
}

# shared_on_terminal <rounds>: two threads share the test program's standard output (role
# SharesTheSinkBetweenThreads). Each round of the first thread shows as the whole
# character or, when a "b" of the other came between its two bytes, as the first byte
# shown with that "b" and the second byte shown alone; every other "b" shows as itself.
# The role names those pieces as the console shows them after the race; what the race
# left must be made of them alone, in those numbers.
shared_on_terminal() {
  terminal_of "$tests" --test-child-role=SharesTheSinkBetweenThreads "$1"
  if printf '%s' "$got" | grep -q 'has no character of two bytes'; then
    printf 'skipped: two threads on one sink, as the code page has no character of two bytes\n'
  elif printf '%s' "$got" | tr -d '\r\n' | LC_ALL=C awk -v rounds="$1" '
    # Takes every occurrence of piece out of text and says how many there were.
    function takeOut(piece,    at, rest, count) {
      rest = text; text = ""; count = 0
      while ((at = index(rest, piece)) > 0) {
        text = text substr(rest, 1, at - 1); rest = substr(rest, at + length(piece)); ++count
      }
      text = text rest
      return count
    }
    { all = all $0 }
    END {
      start = index(all, "race:"); end = index(all, ":end"); at = index(all, "pieces:")
      if (start == 0 || end < start || at < end) { print "no race or no pieces"; exit 1 }
      split(substr(all, at + 7), piece, "|")
      text = substr(all, start + 5, end - start - 5)
      # The first byte shows either on its own, and then the "b" (UTF-8), or with the "b"
      # as one character (a double-byte code page); on its own it may look as the second.
      first = piece[2]; withB = 1
      if (substr(first, length(first)) == "b") { first = substr(first, 1, length(first) - 1); withB = 0 }
      whole = takeOut(piece[1])
      if (first == piece[3]) { alone = takeOut(first); split_ = int(alone / 2); second = alone - split_ }
      else { split_ = takeOut(first); second = takeOut(piece[3]) }
      b = takeOut("b")
      printf "%d whole, %d split, %d second bytes alone, %d b of %d rounds", whole, split_, second, b, rounds
      if (text != "") printf "; left: %s", text
      print ""
      exit !(text == "" && split_ == second && whole + split_ == rounds && b + withB * split_ == rounds)
    }'; then
    printf 'ok: every byte of two threads once\n'
  else
    printf 'FAILED: two threads on one sink lost or repeated bytes\n'
    failed=1
  fi
}

on_terminal "out:$text" "$tests" --test-child-role=WritesTextOfItsCodePage
on_terminal "err:$text" "$tests" --test-child-role=WritesTextOfItsCodePage
# Both scopes at once: Skelwin shows the directory, then refuses, and changes nothing.
on_terminal "$directory" "$skelwin" --user --system --path "$directory"
shared_on_terminal 20000
redirected_on_terminal
exit $failed
