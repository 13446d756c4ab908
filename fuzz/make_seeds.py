#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/seed-*.

The seeds are small real files, written by Python's plistlib, json, gzip and zlib in the shapes
the game writes. Run it again only to change the seeds: the files are committed, next to the
regression cases the fuzzing found (named after what they found)."""
import datetime
import gzip
import json
import os
import plistlib
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def both(target, name, value):
    put(target, name + ".xml.plist", plistlib.dumps(value, fmt=plistlib.FMT_XML))
    put(target, name + ".bin.plist", plistlib.dumps(value, fmt=plistlib.FMT_BINARY))


SAMPLE = {
    "name": "Pingu", "launches": 12, "volume": 0.75, "music": True, "picture": b"\x89PNG\r\n",
    "first": datetime.datetime(2013, 5, 15, 12, 0, 0), "levels": [1, 2, 3, [4.5, "x"]],
    "nested": {"a": {"b": {"c": []}}}, "big": 2 ** 62, "negative": -7,
}

# Property lists and user defaults.
both("property_list", "sample", SAMPLE)
both("property_list", "array", [1, "two", 3.0, False, {}, []])
put("property_list", "empty-dict.xml.plist", plistlib.dumps({}))
both("user_defaults", "defaults", SAMPLE)
both("user_defaults", "counters", {"launches": 3, "is.qvo.RemoteConfig.config": '{"defaults":{}}'})


# Keyed archives in the standard layout: an array, a dictionary and an object of our own class.
def uid(n):
    return plistlib.UID(n)


archive = {
    "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": uid(1)},
    "$objects": [
        "$null",
        {"NS.keys": [uid(2), uid(3)], "NS.objects": [uid(4), uid(5)], "$class": uid(8)},
        "turn", "runs",
        42,
        {"NS.objects": [uid(6), uid(7), uid(1)], "$class": uid(9)},
        "hello", {"NS.time": 400000000.0, "$class": uid(10)},
        {"$classname": "NSDictionary", "$classes": ["NSDictionary", "NSObject"]},
        {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]},
        {"$classname": "NSDate", "$classes": ["NSDate", "NSObject"]},
    ],
}
put("keyed_archive", "graph.bin.plist", plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))


def xml_uids(value):
    # XML property lists write a UID as {"CF$UID": n}.
    if isinstance(value, plistlib.UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: xml_uids(v) for k, v in value.items()}
    if isinstance(value, list):
        return [xml_uids(v) for v in value]
    return value


put("keyed_archive", "graph.xml.plist", plistlib.dumps(xml_uids(archive), fmt=plistlib.FMT_XML))
put("keyed_archive", "string.bin.plist", plistlib.dumps(
    {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": uid(1)}, "$objects": ["$null", "x"]},
    fmt=plistlib.FMT_BINARY))


# The progress file: [progress array, music, sound effects], at full length and cut short.
def progress(version):
    a = [2] * 32 + [True] * 32 + [5] * 32 + [1] * 32 + [True] * 4 + [7, False, version]
    a += [[True, False, False, True, 10, 2, True, False, False, 150, 4, True, False, {"dedozedezoz.sahara": "$0.99"}]]
    a += [30.5] * 32 + [True] + [3] * 32 + [True] * 32 + [40.25] * 32 + [15, 5, 4] + [True, 5, True]
    return a


put("progress_file", "full.plist", plistlib.dumps([progress(46), True, False]))
put("progress_file", "full-binary.plist", plistlib.dumps([progress(46), False, True], fmt=plistlib.FMT_BINARY))
put("progress_file", "old-v12.plist", plistlib.dumps([progress(12)[:169], True, True]))
put("progress_file", "short.plist", plistlib.dumps([progress(46)[:134]]))

# JSON.
for name, value in {
    "config": {"defaults": {"rating_mode": "OnePopup", "interstitials_interval": 90.5, "list": [1, 2, 3]}},
    "unicode": {"msg": "Olá \u00e9 \u2603 \U0001F427", "escaped": "a\"b\\c\n"},
    "numbers": [0, -1, 1e308, -1e-308, 18446744073709551615, 3.14159, True, None],
}.items():
    put("json", name + ".json", json.dumps(value, ensure_ascii=False))

# gzip and zlib bodies.
text = b"\n".join(json.dumps({"dt": "e", "n": i}).encode() for i in range(20))
put("gzip", "lines.gz", gzip.compress(text))
put("gzip", "two-members.gz", gzip.compress(b"first ") + gzip.compress(b"second"))
put("gzip", "lines.zlib", zlib.compress(text))
put("gzip", "empty.gz", gzip.compress(b""))


# PNG pictures: each colour type at a few depths, written by hand with zlib.
def png(width, height, colour, depth, rows, palette=None, trns=None, interlace=0):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    if trns:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + r for r in rows))) + chunk(b"IEND", b"")


put("png", "rgba8.png", png(2, 2, 6, 8, [b"\xff\x00\x00\x80\x00\xff\x00\xff", b"\x00\x00\xff\x00\xff\xff\xff\xff"]))
put("png", "rgb16.png", png(1, 2, 2, 16, [b"\x12\x34\x56\x78\x9a\xbc", b"\xff\xff\x00\x00\x80\x00"]))
put("png", "gray1.png", png(8, 1, 0, 1, [b"\xa5"]))
put("png", "palette4.png", png(2, 1, 3, 4, [b"\x01"], palette=b"\x00\x00\x00\xff\x00\x00", trns=b"\x80"))
put("png", "graya8-interlaced.png", png(3, 3, 4, 8, [b"\x10\x20" * 3] * 3, interlace=1))

# Touch scripts.
put("touch_script", "tap.txt", "0 down\n0.5 up\n")
put("touch_script", "comments.txt", "# a jump\n0.0 down # press\n\n1.25 up\n2 down\n2.5e0 up\n")
put("touch_script", "hold.txt", "0 down\n")

# HTTP answer heads as curl hands them over.
put("http_answer", "ok.txt", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nETag: \"abc\"\r\n"
    "Content-Length: 2\r\n\r\n")
put("http_answer", "continue.txt", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 304 Not Modified\r\nETag: W/\"x\"\r\n"
    "X-Folded: one\r\n  two\r\n\r\n")

# The remote configuration, the A/B tests and the multiplayer configuration documents.
config_dir = os.path.join(os.path.dirname(__file__), "..", "cloud", "defaults", "vantoro")
with open(os.path.join(config_dir, "config.json"), "rb") as f:
    put("remote_config", "config.json", f.read())
put("remote_config", "versions.json", json.dumps({
    "defaults": {"interstitials_providers": "a,b", "interstitials_interval": 30, "multiplayer_enabled_": 1,
                 "iOS7_white_list": ["7.0", "7.1"], "LocalNotification": {"enabled": True, "messages": ["x"]}},
    "1.0.0": {"rating_mode": "TwoPopups"}, "versions": {"1.0": {"admob_id": "x"}}}))
put("remote_config_xml", "config.xml", "<?xml version=\"1.0\"?>\n<config><count>7</count><timing><interval>2.5"
    "</interval></timing><enabled>0</enabled><link>http://127.0.0.1/x</link><list><i>1</i><i>2</i></list></config>")
with open(os.path.join(config_dir, "ab.json"), "rb") as f:
    put("ab_document", "ab.json", f.read())
put("ab_document", "several.json", json.dumps({
    "kABTEST_increaseStarTime": {"percentage": {"0": 30, "1": 30, "2": 40}, "reset": True, "version": 3},
    "kABTEST_min_level_before_int": {"percentage": {"0": 25, "1": 25, "2": 25, "3": 25}, "version": 1}}))
put("multiplayer_configuration", "document.json", json.dumps({
    "defaults": {"multiplayer_enabled_": 1}, "multiplayer": False, "version": 2, "gameExpiration": 3600.7,
    "ssppups": False, "shouldSendAppRequests": False, "msfc": 1, "msfr": 2, "msfu": 3, "retention": [2, 5, 30],
    "min_level": {"ag": 4, "mod": 8, "conv": 12}, "min_interval": {"ag": 90, "mod": 200, "conv": 400.5},
    "msg": "Olá!"}, ensure_ascii=False))


# Track strings: gzip of a JSON array of six integers a sample (the fuzz target maps the bytes to
# Latin-1 text itself).
def track(samples):
    return gzip.compress(json.dumps([v for s in samples for v in s], separators=(",", ":")).encode())


run = [[i * 100, 2000 - i * 3, 150, -20, -12, i % 3] for i in range(40)]
put("track_string", "run.gz", track(run))
put("track_string", "one.gz", track(run[:1]))
put("track_string", "null.txt", "null")


# A stored match (local JSON) and a cloud item.
def turn(n):
    return {"t_turn": n, "t_fase": 3, "t_mundo": 1, "t_creatorTime": 31.5, "t_oponnentTime": -1.0,
            "t_turnCreatorId": "1234", "t_creatorMoto": 2, "t_oponnentMoto": 0,
            "t_creatorPoints": [{"d_bikeX": 1.5, "d_bikeY": 2.25, "d_velocityX": 3.0, "d_velocityY": -1.0,
                                 "d_angle": 0.1, "d_state": 1}] * 3,
            "t_oponnentPoints": [], "t_creatorComments": "gg", "t_oponnentComments": None}


put("stored_game", "game.json", json.dumps({
    "g_id": "1234_5678_1", "g_creatorUser": {"u_userId": "1234", "u_name": "Ana"},
    "g_oponnentUser": {"u_userId": "5678", "u_name": None}, "g_minorTurn": turn(1), "g_biggerTurn": turn(2),
    "g_isUserCreator": True, "g_creatorWins": 1, "g_oponnentWins": 0, "g_isactive": True,
    "g_creatorVersion": 5, "g_oponnentVersion": 4}))
item = {"id": "1234_5678_1", "cru": "1234", "cna": "Ana", "crv": "5", "cwc": "1", "opu": "5678", "ona": "Bia",
        "opv": "4", "owc": "0", "gia": "1", "uuu": "1234"}
for p, n in (("lt", 1), ("ct", 2)):
    item.update({p + "n": str(n), p + "w": "1", p + "l": "3", p + "cid": "1234", p + "ct": "31.5", p + "cm": "2",
                 p + "cd": track(run[:5]).decode("latin-1"), p + "ot": "-1", p + "om": "0", p + "ccm": "gg"})
put("cloud_item", "item.json", json.dumps(item))
put("cloud_item", "numbers.json", json.dumps({"id": "x", "cru": "1", "ltn": 2, "ltw": 1.5, "ltct": "12abc", "gia": 0}))

# vantoro-cloud's requests: the first byte picks the reader (0 upload, 1 gzip upload, 2 service
# batch, 3 attribution, 4 headers and paths).
header = json.dumps({"dt": "h", "u": "batch-1", "a": "key"})
lines = "\n".join([header, json.dumps({"dt": "e", "n": "Level Start", "attrs": {"w": 1}})]).encode()
put("cloud_requests", "upload.bin", b"\x00" + lines)
put("cloud_requests", "upload-gzip.bin", b"\x01" + gzip.compress(lines))
put("cloud_requests", "service.bin", b"\x02" + json.dumps({"apiKey": "k", "events": [
    {"session": "s", "name": "Level Start", "parameters": {"world": "1"}, "time": 400000000.5}]}).encode())
put("cloud_requests", "attribution.bin", b"\x03advertiser_id=abc&attribution=1&event=MOBILE_APP_INSTALL")
put("cloud_requests", "etag.bin", b"\x04W/\"abc\", \"def\"")
print("seeds written under", ROOT, file=sys.stderr)
