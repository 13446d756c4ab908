#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/seed-*.

The seeds are small real files, written by Python's plistlib, json, gzip and zlib in the shapes
the game writes. Run it again only to change the seeds: the files are committed, next to the
regression cases the fuzzing found (named after what they found)."""
import base64
import datetime
import gzip
import hashlib
import json
import os
import plistlib
import struct
import subprocess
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
# An upload whose batch header gives "u" twice (refused, naming it).
put("cloud_requests", "upload-repeated.bin", b"\x00" + b'{"dt":"h","u":"AAAA","u":"BBBB","seq":1}\n{"dt":"e","n":"x"}\n')
# The cloud database's answers: the first byte picks the reading (0 any answer, 1 a Query's
# items, 2 a BatchGetItem's items and unprocessed keys) plus 3 x the status (200, 400, 500, 413).
def database_answer(name, reading, status, body):
    put("database_answer", name, bytes([[200, 400, 500, 413].index(status) * 3 + reading]) +
        (body if isinstance(body, bytes) else json.dumps(body).encode()))


match = {"id": {"S": "1234_5678_1"}, "md5": {"S": "a"}, "ltn": {"N": "3"}, "pl": {"SS": ["1234", "5678"]},
         "ltcd": {"S": "H4sIAAAAAAAA"}}
key = {"HashKeyElement": {"S": "1234_5678_1"}, "RangeKeyElement": {"S": "a"}}
database_answer("put.json", 0, 200, {"ConsumedCapacityUnits": 1.0})
database_answer("empty.json", 0, 200, b"")
database_answer("conditional.json", 0, 400, {
    "__type": "com.amazonaws.dynamodb.v20111205#ConditionalCheckFailedException",
    "message": "The conditional request failed"})
database_answer("expired.json", 0, 400, {
    "__type": "com.amazon.coral.service#InvalidSignatureException",
    "message": "Signature expired: 20261214T030000Z is now earlier than 20261214T034500Z (20261214T040000Z - 15 min.)"})
database_answer("internal.json", 0, 500, {"__type": "com.amazonaws.dynamodb.v20111205#InternalServerError",
                                          "Message": "store failure"})
database_answer("too-large.html", 0, 413, b"<html>Request Entity Too Large</html>")
database_answer("query.json", 1, 200, {"Count": 2, "Items": [match, {"id": {"S": "1234"}, "n": {"N": "-1.5e3"}}],
                                       "ConsumedCapacityUnits": 0.5})
database_answer("batch.json", 2, 200, {
    "Responses": {"revarid_uvar_ivazovod_arod": {"Items": [match], "ConsumedCapacityUnits": 1}},
    "UnprocessedKeys": {"revarid_uvar_ivazovod_arod": {"Keys": [key, {"HashKeyElement": {"S": "x"}}],
                                                       "AttributesToGet": ["id", "ltn"]}}})
database_answer("batch-all.json", 2, 200, {
    "Responses": {"revarid_uvar_ivazovod_arod": {"Items": [], "ConsumedCapacityUnits": 0.5}}, "UnprocessedKeys": {}})

# The message queue's answers: the first byte picks the action (0 SendMessage, 1 ReceiveMessage,
# 2 DeleteMessage) plus 3 x the status (200, 400, 403, 500). The message sent is {"fu": "12"}.
QUEUE_NS = "http://queue.amazonaws.com/doc/2012-11-05/"


def queue_answer(name, action, status, xml):
    put("queue_answer", name, bytes([[200, 400, 403, 500].index(status) * 3 + action]) + xml.encode())


def queue_document(action, result):
    return ('<?xml version="1.0"?><%sResponse xmlns="%s">%s<ResponseMetadata><RequestId>'
            "4d8a1f0e-7c1b-4f7e-9a51-0c2e6f3b9d11</RequestId></ResponseMetadata></%sResponse>"
            % (action, QUEUE_NS, result, action))


def queue_error(code, message):
    return ('<?xml version="1.0"?><ErrorResponse xmlns="%s"><Error><Type>Sender</Type><Code>%s</Code>'
            "<Message>%s</Message><Detail/></Error><RequestId>0f1e2d3c</RequestId></ErrorResponse>"
            % (QUEUE_NS, code, message))


sent = '{"fu": "12"}'
queue_answer("send.xml", 0, 200, queue_document("SendMessage", (
    "<SendMessageResult><MD5OfMessageBody>%s</MD5OfMessageBody><MessageId>5fea7756-0ea4-451a-a703-a558b933e274"
    "</MessageId></SendMessageResult>") % hashlib.md5(sent.encode()).hexdigest()))
queue_answer("receive.xml", 1, 200, queue_document("ReceiveMessage", (
    "<ReceiveMessageResult><Message><MessageId>5fea7756</MessageId><ReceiptHandle>12.%s</ReceiptHandle>"
    "<MD5OfBody>%s</MD5OfBody><Body>{&quot;fu&quot;: &quot;12&quot;}</Body></Message></ReceiveMessageResult>")
    % ("0f" * 16, hashlib.md5(sent.encode()).hexdigest())))
queue_answer("receive-none.xml", 1, 200, queue_document("ReceiveMessage", "<ReceiveMessageResult/>"))
queue_answer("delete.xml", 2, 200, queue_document("DeleteMessage", ""))
queue_answer("no-queue.xml", 0, 400, queue_error("AWS.SimpleQueueService.NonExistentQueue",
                                                  "The specified queue does not exist for this wsdl version."))
queue_answer("expired.xml", 1, 403, queue_error("SignatureDoesNotMatch", "Signature expired: 20261214T030000Z"))
queue_answer("receipt.xml", 2, 400, queue_error("ReceiptHandleIsInvalid", "The input receipt handle is invalid."))
queue_answer("internal.xml", 0, 500, queue_error("InternalError", "We encountered an internal error."))

# The token-vending server's answer to /gettoken, under the fuzz target's device key: 0 the
# body as sent (encrypted here by openssl as the server encrypts it), 1 the plain text, 2 a
# refusal.
DEVICE_KEY = "000102030405060708090a0b0c0d0e0f"
credentials = ('{accessKey: "AKIDEXAMPLE", secretKey: "c2VjcmV0", expirationDate: "1797225600000", '
               'securityToken: "dG9rZW4="}')
iv = bytes(range(16, 32))
cipher = subprocess.run(["openssl", "enc", "-aes-128-cbc", "-K", DEVICE_KEY, "-iv", iv.hex()],
                        input=credentials.encode(), capture_output=True, check=True).stdout
put("token_answer", "token.txt", b"\x00" + base64.encodebytes(iv + cipher))
put("token_answer", "plain.txt", b"\x01" + credentials.encode())
put("token_answer", "refused.txt", b"\x02Unauthorized")

# vantoro-cloud's database requests: the first byte picks the form (0-5 the body of PutItem,
# UpdateItem, DeleteItem, Query, BatchGetItem or Scan, which no device may take; 6 a whole
# request in lines; 7 a body signed by the fuzz target, the byte after it picking the operation).
MATCHES = "revarid_uvar_ivazovod_arod"
put_item = {"TableName": MATCHES, "Item": match,
            "Expected": {"ltn": {"Value": {"N": "2"}}, "gone": {"Exists": False}}}
update = {"TableName": MATCHES, "Key": key, "AttributeUpdates": {
    "ltn": {"Action": "ADD", "Value": {"N": "1"}}, "pl": {"Action": "DELETE", "Value": {"SS": ["1234"]}},
    "cna": {"Action": "PUT", "Value": {"S": "Ana"}}, "old": {"Action": "DELETE"}},
    "Expected": {"ltn": {"Value": {"N": "3"}}}}
query = {"TableName": MATCHES, "HashKeyValue": {"S": "m"}, "AttributesToGet": ["id", "tk"],
         "RangeKeyCondition": {"AttributeValueList": [{"S": "1"}], "ComparisonOperator": "EQ"}, "Count": False}
batch = {"RequestItems": {MATCHES: {"Keys": [{"HashKeyElement": {"S": "m"}, "RangeKeyElement": {"S": str(i % 5)}}
                                             for i in range(101)] + [key], "AttributesToGet": ["id", "md5", "tk"]},
                          "ravivev_uzuru_zuri": {"Keys": [{"HashKeyElement": {"S": "1234"},
                                                           "RangeKeyElement": {"S": "b"}}]}}}
for form, (name, body) in enumerate([("put", put_item), ("update", update),
                                     ("delete", {"TableName": MATCHES, "Key": key}), ("query", query),
                                     ("batch", batch), ("refused", {"TableName": MATCHES})]):
    put("database_service", name + ".json", bytes([form]) + json.dumps(body).encode())
put("database_service", "request.txt", b"\x06" + "\n".join([
    "/", "AWS4-HMAC-SHA256 Credential=AKIDFUZZ/{day}/us-east-1/dynamodb/aws4_request, "
         "SignedHeaders=content-type;host;x-amz-date;x-amz-security-token;x-amz-target, Signature=" + "ab" * 32,
    "{now}", "fuzz-token", "DynamoDB_20111205.PutItem", json.dumps(put_item)]).encode())
put("database_service", "request-unsigned.txt", b"\x06/?a=1&b=%20\n\n\n\nDynamoDB_20111205.Query\n{}")
put("database_service", "signed-query.json", b"\x07\x03" + json.dumps(query).encode())
put("database_service", "signed-batch.json", b"\x07\x04" + json.dumps(batch).encode())
# A body that gives a member twice, at its top and inside its item (refused, naming it).
put("database_service", "repeated.json",
    b"\x00" + ('{"TableName": "secret", "TableName": "%s", "Item": {"id": {"S": "m"}, "md5": {"S": "1"}, '
               '"md5": {"S": "2"}}}' % MATCHES).encode())

# vantoro-cloud's queue requests: the first byte picks the form (0 a form body, 1 a query, 2 path,
# query and body in lines, 3 a whole request in lines, 4 a form body signed by the fuzz target),
# on the random-opponent exchange, where a device may send, receive and delete.
EXCHANGE = "/000000000000/zirudov_iveriv_ovar_uru_vavi"
send = "Action=SendMessage&MessageBody=%7B%22fu%22%3A%20%2212%22%7D&Version=2012-11-05"
put("queue_service", "send.form", b"\x00" + send.encode())
put("queue_service", "receive.query", b"\x01Action=ReceiveMessage&MaxNumberOfMessages=10&VisibilityTimeout=0")
put("queue_service", "delete.lines", ("\x02" + EXCHANGE + "\nAction=DeleteMessage\nReceiptHandle=1." + "ab" * 16)
    .encode())
put("queue_service", "random.lines", ("\x02" + EXCHANGE + "\n\nAction=SendMessage&MessageBody=1234&WaitTimeSeconds=20").encode())
put("queue_service", "request.txt", b"\x03" + "\n".join([
    "/", "AWS4-HMAC-SHA256 Credential=AKIDFUZZ/{day}/us-east-1/sqs/aws4_request, "
         "SignedHeaders=content-type;host;x-amz-date;x-amz-security-token, Signature=" + "cd" * 32,
    "{now}", "fuzz-token", "Action=ReceiveMessage&QueueUrl=http%3A%2F%2F127.0.0.1%3A8080" + EXCHANGE.replace("/", "%2F")])
    .encode())
put("queue_service", "repeated.lines", ("\x02" + EXCHANGE + "\nMessageBody=a&MaxNumberOfMessages=1\n"
                                       "Action=SendMessage&MessageBody=b&MaxNumberOfMessages=10").encode())
# A list's member with a zero-padded index and numbers not in digits alone (each refused, naming it).
put("queue_service", "spellings.lines", ("\x02" + EXCHANGE + "\n\nAction=ReceiveMessage&AttributeName.01=All&"
                                        "MaxNumberOfMessages=%2B1&WaitTimeSeconds=0x1").encode())
put("queue_service", "signed.form", ("\x04Action=ReceiveMessage&QueueUrl=http%3A%2F%2F127.0.0.1" +
                                     EXCHANGE.replace("/", "%2F") + "&Version=2012-11-05").encode())

put("cloud_relay", "short.json", b"\x00" + json.dumps({"url": "vantoro://newgame?id=b12&name=Ana%20B"}).encode())
put("cloud_relay", "push.json", b"\x01" + json.dumps({"fu": "7", "sn": "Ana", "fn": "Bia", "mt": "nudge"}).encode())
put("cloud_relay", "player.json", b"\x02" + json.dumps({"id": {"S": "7"}, "dts": {"SS": ["a" * 64, "b" * 64]}}).encode())
put("cloud_relay", "answer.json", b"\x03" + json.dumps(
    {"pushes": [{"id": 3, "payload": {"aps": {"alert": "Ana raced. It's your turn!"}, "userInfo": {"dt": "multiplayer"}}}]}).encode())
# vantoro-cloud's social service: the first byte picks the door (0 a query of its language, 1 a
# Graph request, 2 a page), the rest in lines: method, path, query text, form body; "{token}",
# "{ticket}", "{code}" and "{verifier}" stand for live credentials of the first seeded user.
FRIENDS = "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = %d %s ORDER BY name"
put("social_service", "friends.fql", b"\x00" + (FRIENDS % (1, "")).encode())
put("social_service", "friends-excluding.fql", b"\x00" + (FRIENDS % (0, "AND NOT (uid in (100000000000002,3))")).encode())
put("social_service", "users.fql", b"\x00SELECT uid, name, pic_square FROM user WHERE uid in (100000000000001,100000000000002)")
put("social_service", "me.lines", b"\x01GET\nme\naccess_token={token}\n")
put("social_service", "fql.lines", b"\x01GET\nfql\nq=" + (FRIENDS % (1, "")).replace(" ", "%20").encode() +
    b"&access_token={token}\n")
put("social_service", "apprequests.lines", b"\x01GET\nme/apprequests\nlimit=100000&access_token={token}\n")
put("social_service", "delete.lines", b"\x01DELETE\n400000000000001_100000000000001\naccess_token={token}\n")
put("social_service", "ticket.lines", b"\x01POST\nme/dialog_tickets\n\naccess_token={token}")
put("social_service", "picture.lines", b"\x01GET\n100000000000002/picture\ntype=square\n")
put("social_service", "exchange.lines", b"\x01POST\noauth/access_token\n\ngrant_type=authorization_code&code={code}"
    b"&redirect_uri=vantoro%3A%2F%2Fauthorize&client_id=000000000000000&code_verifier={verifier}")
CHALLENGE = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
SIGN_IN = ("client_id=000000000000000&redirect_uri=vantoro%3A%2F%2Fauthorize&response_type=code&state=s"
           "&code_challenge=" + CHALLENGE + "&code_challenge_method=S256")
put("social_service", "sign-in.lines", "\x02GET\noauth\n" + SIGN_IN + "\n")
put("social_service", "pick.lines", "\x02GET\noauth/pick\n" + SIGN_IN + "&user=100000000000003\n")
put("social_service", "create.lines", "\x02POST\noauth/create\n\n" + SIGN_IN + "&name=Zed")
DIALOG = "ticket={ticket}&redirect_uri=vantoro%3A%2F%2Fdialog&state=s"
put("social_service", "feed.lines", "\x02POST\nfeed\n\n" + DIALOG + "&to=100000000000002&name=Race&picture=http%3A%2F%2Fx%2Fi.png")
put("social_service", "request.lines", "\x02POST\napprequests\n\n" + DIALOG + "&message=m&to=100000000000002,100000000000003")
put("social_service", "general.lines", "\x02GET\napprequests\n" + DIALOG + "&message=m&filters=app_users&data=d\n")
put("social_service", "cancel.lines", "\x02GET\ncancel\n" + DIALOG + "\n")

# What the game reads of the social service: the first byte picks the reader (0 an answer link,
# 1 an FQL answer, 2 a picture).
put("social_answers", "authorize.link", b"\x00vantoro://authorize?code=abc&state=s")
put("social_answers", "cancel.link", b"\x00vantoro://authorize?error=access_denied&error_description=The+user+denied&state=s")
put("social_answers", "dialog.link", b"\x00vantoro://dialog?state=s&result=completed&request=5&to%5B0%5D=100000000000002")
put("social_answers", "failed.link", b"\x00Vantoro://dialog/?state=s&result=error&error_code=190&error_message=spent")
put("social_answers", "friends.json", b"\x01" + json.dumps({"data": [{"uid": 100000000000002, "name": "Anna"},
                                                                    {"uid": "7", "name": "B"}]}).encode())
put("social_answers", "picture.png", b"\x02" + png(4, 4, 6, 8, [bytes([255, 0, 0, 255] * 4)] * 4))

# Game links and the link socket's messages: a line and what may follow it.
put("game_link", "link.txt", "vantoro://newgame?id=77&name=Ana%20B\n")
put("game_link", "front.txt", "front\n")
put("game_link", "malformed.txt", "vantoro://newgame?id=a;b&name=x&name=y\nmore")
put("game_link", "other.txt", "fb123://authorize#access_token=x")

# The command line, a word a line.
put("command_line", "race.txt", "--data-dir\nprofile\nrace\n--world=2\n--level\n3\n--touches\nhold\n--fps\n30\n"
    "--seed\n7\n--penguin=4")
put("command_line", "shot.txt", "--device\npad\nshot\n--world\n1\n--level\n1\n--time\n2.5\n--out\nx.png")
put("command_line", "play.txt", "--profile-wait\n0.5\n--profile-copy\nplay\n--world\n6\n--level\n8")
put("command_line", "flags.txt", "--store-answer=buy\n--store-offline\n--verbose\n--\nopen\nvantoro://x")

# --settings files.
put("settings", "override.json", json.dumps({"fileServerURL": "http://127.0.0.1:9000", "extra": [1, {"a": True}]}))
put("settings", "wrong-kind.json", json.dumps({"fileServerURL": 8080}))

# Recorded runs: 24-byte frames of five little-endian floats and an int of flags.
run = b"".join(struct.pack("<5fi", i * 2.0, 10.0 - i * 0.1, 30.0, -1.5, 12.0, i % 4) for i in range(1200))
put("ghost_run", "run.bin", run)
put("ghost_run", "short.bin", run[:24 * 3])
put("ghost_run", "nan.bin", struct.pack("<5fi", float("nan"), 0, 0, 0, 0, 0))

# Keychain files: items as lower-case hex.
put("keychain", "items.json", json.dumps({"version": 1, "items": {
    "com.kivora.vantoro.file-saver-secret": "ab" * 32, "device": "00ff"}}, indent=2))
put("keychain", "odd-hex.json", json.dumps({"version": 1, "items": {"a": "abc"}}))

# The store's catalogue and ledger.
put("store_catalog", "catalog.json", json.dumps({"products": [
    {"id": "dedozedezoz.kidsMode", "title": "Kids Mode", "description": "x", "price": 1.99, "currency": "USD"},
    {"id": "dedozedezoz.fishes3", "title": "3", "price": 0.99, "currency": "EUR", "consumable": True},
    {"id": "x", "price": "free"}, {"id": 5}]}))
def ledger_file(wal):
    import sqlite3, tempfile
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "ledger.sqlite")
    c = sqlite3.connect(path)
    if wal:
        c.execute("pragma journal_mode=wal")
        c.execute("pragma wal_autocheckpoint=0")
    c.execute("create table transactions (id TEXT PRIMARY KEY, product TEXT NOT NULL, state INTEGER NOT NULL, "
              "error INTEGER NOT NULL, date REAL NOT NULL, original TEXT, finished INTEGER NOT NULL DEFAULT 0, "
              "seq INTEGER NOT NULL)")
    c.execute("insert into transactions values ('a', 'dedozedezoz.kidsMode', 1, 0, 4e8, NULL, 1, 1)")
    c.execute("insert into transactions values ('b', 'dedozedezoz.kidsMode', 3, 0, 4e8, 'a', 1, 2)")
    c.execute("insert into transactions values ('c', 'dedozedezoz.fishes3', 1, 0, 4e8, NULL, 0, 3)")
    c.commit()
    data = open(path, "rb").read()
    if wal:
        data += b"\n--wal--\n" + open(path + "-wal", "rb").read()
    c.close()
    return data
put("store_ledger", "ledger.sqlite", ledger_file(False))
put("store_ledger", "ledger-wal.sqlite", ledger_file(True))

# Kept reminders and leaderboards.
put("notifications", "list.json", json.dumps({"notifications": [
    {"alertBody": "Let's race!", "alertAction": "Play", "fireDate": 4e8, "badgeNumber": 1, "userInfo": {"a": 1}},
    {"fireDate": "soon"}]}, indent=1))
# Promotions: a promotional push's user information, the configuration's notification entries,
# a section date and an image's Last-Modified.
put("promotions", "push.json", json.dumps({"dt": "promo", "url": "https://games.example/p?x=1", "sp": True,
                                           "ti": "New", "msg": "Try it", "bl": "Yes", "br": "No"}))
put("promotions", "push-bad.json", json.dumps({"dt": "promo", "url": 7, "sp": "maybe"}))
put("promotions", "entries.json", json.dumps([
    {"message": "Race!", "date": "2030/05/01 10:00:00", "useLocalTimeZone": True, "countries": ["PT"],
     "userInfo": {"dt": "promo"}, "onlyForDisabledPush": 1},
    {"message": "x", "date": "2030/02/30 10:00:00"}, "nope"]))
put("promotions", "date.txt", "2026/12/24 23:59:59")
put("promotions", "last-modified.txt", "Tue, 15 Nov 1994 08:12:31 GMT")
put("leaderboards", "kept.json", json.dumps({"player": {"id": "P:1", "alias": "Player"}, "scores": [
    {"category": "dedozedezoz.mundo1", "value": 4512, "player": "P:1", "date": 4e8}]}, indent=2))
put("leaderboards", "scores-not-a-list.json", json.dumps({"scores": {}}))

# vantoro-cloud's token-vending requests: the first byte picks the form (0 registerdevice,
# 1 gettoken, 2 gettoken signed here), the query values in lines.
put("token_vending", "register.txt", b"\x00" + b"ab" * 16 + b"\n" + b"cd" * 16)
put("token_vending", "gettoken.txt", b"\x01" + b"0123456789abcdef" * 2 + b"\n2013-05-15T12:00:00Z\nAAAA")
put("token_vending", "signed-now.txt", b"\x02{now}")
put("token_vending", "signed-old.txt", b"\x022001-01-01T00:00:00Z")

# The ad client's reading of the ad service's answers (the first byte picks the kind of ad asked).
put("ad_answer", "filled.json", b"\x00" + json.dumps({
    "fill": True, "id": "5d1f0c6e-0000-4000-8000-000000000001", "provider": "chartboost", "kind": "interstitial",
    "campaign": "super-penguin", "creative": "/ads/v1/creatives/super-penguin-interstitial.png",
    "link": "http://127.0.0.1:8080/ads/v1/pages/super-penguin", "width": 480, "height": 320, "duration": 0}).encode())
put("ad_answer", "video.json", b"\x02" + json.dumps({
    "fill": True, "id": "v1", "creative": "https://cdn.example/v.png", "width": 480, "height": 320,
    "duration": 15}).encode())
put("ad_answer", "unfilled.json", b"\x01" + json.dumps({"fill": False}).encode())

# vantoro-cloud's ad requests: 0 an ad request in lines (provider, kind, location, size, app,
# host), 1 a report body, 2 a creative or page name.
put("ad_service", "banner.lines", b"\x00admob\nbanner\n\n320x50\nunit\n127.0.0.1:8080")
put("ad_service", "interstitial.lines", b"\x00chartboost\ninterstitial\nGameOver\n\n0123\n127.0.0.1:8080")
put("ad_service", "report.json", b"\x01" + json.dumps({"id": "x", "event": "click"}).encode())
put("ad_service", "creative.txt", b"\x02super-penguin-320x50.png")

print("seeds written under", ROOT, file=sys.stderr)
