#!/bin/sh
# Makes the media files the media player's tests play, into tests/fixtures/media/ (or the
# folder given as the first argument):
#
#   clip.ogv   one second of Ogg Theora video, 64 x 48 at 24 frames a second, no sound, every
#              frame one colour (red 0x20, green 0x80, blue 0xC0)
#   tone.wav   0.2 s of a 440 Hz sine, 16-bit mono PCM at 22050 Hz
#
# Needs gst-launch-1.0 (gstreamer1.0-tools) with the base and good plug-ins; only this script
# needs the tools, the tests read the committed files.
set -eu
out=${1:-$(dirname "$0")/../tests/fixtures/media}
mkdir -p "$out"
gst-launch-1.0 -q videotestsrc num-buffers=24 pattern=solid-color foreground-color=0xff2080c0 \
    ! video/x-raw,width=64,height=48,framerate=24/1 ! theoraenc ! oggmux \
    ! filesink location="$out/clip.ogv"
gst-launch-1.0 -q audiotestsrc num-buffers=2 samplesperbuffer=2205 freq=440 volume=0.5 \
    ! audio/x-raw,format=S16LE,rate=22050,channels=1 ! wavenc \
    ! filesink location="$out/tone.wav"
