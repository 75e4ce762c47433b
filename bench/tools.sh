# Shell helpers shared by the bench scripts (sourced, not run).

# Installs Debian package $2 when command $1 is missing (root only).
need_tool() {
  command -v "$1" >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || { echo "$0: $1 is missing (install package $2)" >&2; exit 1; }
  echo "installing $2 ..."
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$2" >/dev/null ||
    { apt-get -o DPkg::Lock::Timeout=900 update -qq &&
      apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$2" >/dev/null; }
}

# Prints the tree generator for program $1: built next to it by CMake, else
# compiled into directory $2.
find_generator() {
  local built
  built=$(dirname "$1")/make_host_tree
  if [ -x "$built" ]; then
    echo "$built"
  else
    ${CXX:-c++} -std=c++20 -O2 -o "$2/make_host_tree" \
      "$(dirname "${BASH_SOURCE[0]}")/make_host_tree.cpp" >&2
    echo "$2/make_host_tree"
  fi
}
