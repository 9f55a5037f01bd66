#!/bin/bash
# Measures an updater binary against a hostile host by hand (run as root, from anywhere):
#   hostile_measure.sh UPDRION trickle|endless [CAP_MB]
# The program folder is a 64 MB tmpfs holding a copy of UPDRION (strip it first), pz.ini and
# epm.ini pointing at hostile_host.py; under Xvfb the confirmation window is watched and, in
# endless mode, 确定更新 is clicked. Prints when the window showed, what the host saw (when the
# updater gave up, bytes sent) and the bytes left on the disk after the updater ended.
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$1 mode=$2 cap=${3:-}
port=$((20000 + RANDOM % 10000))
work=$(mktemp -d /tmp/h4run.XXXX)
host=$work/host disk=$work/disk
mkdir -p $host/velunarapp $disk
printf v1.5 > $host/velunarapp/bb.txt
printf 'notes' > $host/velunarapp/v1.5.txt
printf '%064d  velunarapp\n' 0 > $host/velunarapp/v1.5.sha256
head -c 64 /dev/zero | base64 -w0 > $host/velunarapp/v1.5.sig
mount -t tmpfs -o size=64m tmpfs $disk
cp $bin $disk/updrion
printf 'old program' > $disk/Velunar
printf '[s]\r\nvelunarapp=yes\r\n[cx]\r\nname=velunarapp\r\n[name]\r\nvelunarapp=Velunar\r\n[bb]\r\nvelunarapp=v1.4\r\n' > $disk/pz.ini
{ printf '[系统设置]\r\n更新地址=http://127.0.0.1:%d\r\n下载地址=http://127.0.0.1:%d\r\n' $port $port
  if [ -n "$cap" ]; then printf '更新大小上限=%s\r\n' "$cap"; fi; } | iconv -f UTF-8 -t GBK > $disk/epm.ini
python3 "$here/hostile_host.py" $port $mode $host > $work/server.log 2>&1 &
server=$!
until (echo > /dev/tcp/127.0.0.1/$port) 2>/dev/null; do sleep 0.2; done
before=$(df --output=used -B1 $disk | tail -1)
export DISK=$disk MODE=$mode WORK=$work
xvfb-run -a bash -c '
  $DISK/updrion & app=$!
  start=$(date +%s%N)
  shown=""
  for i in $(seq 1 240); do
    if [ -z "$shown" ] && xdotool search --onlyvisible --name "^updrion$" >/dev/null 2>&1; then
      shown=$(( ($(date +%s%N) - start) / 1000000 )); echo "window shown after ${shown} ms"
      if [ "$MODE" = endless ]; then
        sleep 1; w=$(xdotool search --onlyvisible --name "^updrion$" | head -1)
        xdotool mousemove --window $w 44 256 click 1
      fi
    fi
    if [ "$MODE" = endless ] && grep -q "^/velunarapp: ended" $WORK/server.log; then break; fi
    if [ "$MODE" = trickle ] && grep -q "bb.txt: ended" $WORK/server.log; then break; fi
    sleep 0.5
  done
  [ -z "$shown" ] && echo "window not shown within 120 s"
  sleep 2
  echo "disk used while the updater reports: $(df --output=used -B1 $DISK | tail -1)"
  kill $app; wait $app 2>/dev/null
'
after=$(df --output=used -B1 $disk | tail -1)
echo "server: $(cat $work/server.log | tr '\n' ' ')"
echo "bytes kept on the disk after the updater ended: $((after - before))"
ls -la $disk | grep -v updrion
kill $server
umount $disk
rm -rf $work
