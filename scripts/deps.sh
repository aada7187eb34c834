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

install_missing_packages() {
  local missing=()
  for p in "${ORVANTA_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
