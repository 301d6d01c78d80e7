# Sourced by the format and tidy checks: the one clang major they hold (Debian 12's, which
# tools/install-deps.sh installs), and the refusal to judge with another.
CLANG_MAJOR=14
# require_major NAME TOOL VERSION_TEXT: exits unless TOOL is on PATH and says VERSION_TEXT
# followed by the major (clang-format says "clang-format version 14.", clang-tidy "LLVM version 14.").
require_major() {
  if ! command -v "$2" >/dev/null 2>&1; then
    echo "$1: $2 not found (tools/install-deps.sh installs it)" >&2
    exit 1
  fi
  case "$("$2" --version)" in
    *"$3 $CLANG_MAJOR."*) ;;
    *)
      echo "$1: the check holds major $CLANG_MAJOR; $2 is: $("$2" --version)" >&2
      exit 1
      ;;
  esac
}
