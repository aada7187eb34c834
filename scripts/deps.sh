# Debian packages the programs and the suite need; sourced by scripts/run and scripts/test.
ORVANTA_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-psql libqt5serialport5-dev qtmultimedia5-dev
  libqt5svg5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libjpeg-dev libopencv-dev libavformat-dev libavcodec-dev libhidapi-dev libssl-dev libpq-dev openssl
  pocketsphinx pocketsphinx-en-us espeak-ng
  postgresql postgresql-contrib
  xvfb xauth fonts-dejavu-core x11-xserver-utils dbus-daemon at-spi2-core
  poppler-utils iproute2
  clang libclang-rt-14-dev
)

# Prints the given packages that are not installed, one a line. One
# dpkg-query for the whole list: a start on a ready machine checks in a
# moment. A package dpkg has never heard of is not listed by it, so it counts
# as missing too.
missing_packages() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '$NF == "installed" { print $1 }') || true
  local p
  for p in "$@"; do
    grep -qxF -- "$p" <<<"$installed" || printf '%s\n' "$p"
  done
}

# Installs what is missing of ORVANTA_PACKAGES and the packages given; says
# so only when there is something to install.
install_missing_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "${ORVANTA_PACKAGES[@]}" "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  printf '\n== Packages: installing %s\n' "${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
