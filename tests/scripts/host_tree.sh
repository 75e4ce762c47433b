# Shared by the scripts that build a small GT15 host tree: MESSAGE.CTL
# records and the host's configuration files. Sourced, not run.
#
# A tree: c/ is drive C: (GTPATH C:\GT, message base C:\MSGS), m/ the mail
# drive M: with its MAILIN directory, work/ the current directory of a run.

byte() { printf "\\x$(printf %02x "$1")"; }
zeros() { head -c "$1" /dev/zero; }
field() {
  printf '%s' "$1"
  zeros $((31 - ${#1}))
}
# One 128-byte control record: number, first name, subject (to SYSOP).
record() {  # number first-name subject
  byte 0
  byte $(($1 & 255))
  byte $(($1 >> 8 & 255))
  field "$2"
  field SYSOP
  field "$3"
  zeros 32
}
dos() { sed 's/$/\r/'; }

# The directories and every configuration file but the routing file.
make_host_config() {
  local tree=$1
  mkdir -p "$tree/c/GT" "$tree/c/MSGS/GTMSGS" "$tree/m/MAILIN" "$tree/work"
  printf 'OD=14\r\nRF=ROUTING.BBS\r\nMD=M\r\nVE=15\r\n' >"$tree/c/GT/VANTREL.CNF"
  printf 'NET 123\r\nNODE 45\r\n' >"$tree/c/GT/SCHEDULE.BBS"
  printf 'BB=C:\\GT\r\n' >"$tree/c/GT/GT.CNF"
  printf '1 ~C:\\MSGS\r\n' >"$tree/c/GT/GTMDIR.BBS"
  printf 'EFROMYO  From you, listed\r\n' >"$tree/c/GT/ECHOLIST.BBS"
}
