# Installs, with apt-get, only the Debian packages this project needs that are missing, saying which.
# chromium is the real browser the settings preview's report is tested in; nodejs drives it over its
# DevTools pipe where a test must watch the page change, and runs the web preview's command and
# module, which emscripten builds.
zephyrun_install_prerequisites() {
  local wanted=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libbenchmark-dev
                libspdlog-dev libfmt-dev libtomlplusplus-dev g++-mingw-w64-x86-64-posix
                binutils-mingw-w64-x86-64 wine wine64 chromium nodejs emscripten locales)
  local missing=()
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "=== installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}
