// Standard tools look at vantoro-cloud as they would at the real services: botocore's database
// and queue clients (Debian's python3-botocore, which speaks the database's version 2012-08-10)
// list and describe the tables, read an item the game's client wrote, and find a queue's URL
// and send to it; what is not answered is refused saying what is: the database's operations of
// version 2012-08-10 other than those (the game's with UnknownOperationException, those no device
// may take with AccessDeniedException), CreateQueue, and a queue call in the JSON protocol of
// later botocore (built and signed here as it sends it).
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"

namespace {

using V = platform::CloudAttributeValue;

// The game's client writes one item, botocore reads it back and sends a queue message, and the
// cloud's command line shows what arrived, so each side is checked by a different one. The script
// only prints; every expectation on its calls is in the single comparison of its output, so a
// print added, removed or moved there needs the same change in the expected text.
TEST(StandardTools, BotocoreListsDescribesReadsAndFindsQueues) {
    testsupport::CloudProcess cloud{{"--no-push-relay"}};  // the push queue as any queue
    ASSERT_TRUE(cloud.running());
    const auto credenciais = cloudtest::issueCredentials(cloud);
    platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", credenciais);
    // The two key attributes come first: id is the hash key and md5 the range key, as the table's
    // description later prints. The number is written as 4.50 and expected back as 4.5, and the
    // name has a letter outside ASCII, so the read also checks number form and UTF-8. This is the
    // table's only item, hence the ItemCount of 1.
    db.putItem("revarid_uvar_ivazovod_arod",
               {{"id", V::string("1_2")}, {"md5", V::string("M1_2")}, {"ltn", V::number("4.50")}, {"cna", V::string("Zoë")}});

    // The four arguments must stay in the order the script unpacks them. The endpoint is passed
    // without a trailing slash, because the script appends '/000000000000/...' to it when it
    // compares the queue's URL. Limit=1 makes the first page of the two tables end early, so it
    // has to name the table it stopped at. The last failing call gives the hash key without the
    // range key.
    const auto resultado = cloudtest::debianPython(R"PY(
import sys, botocore.session
from botocore.exceptions import ClientError
endpoint, access, secret, token = sys.argv[1:5]
session = botocore.session.get_session()
options = dict(region_name='us-east-1', endpoint_url=endpoint, aws_access_key_id=access,
               aws_secret_access_key=secret, aws_session_token=token)
db = session.create_client('dynamodb', **options)
sqs = session.create_client('sqs', **options)
print(db.list_tables()['TableNames'])
print(db.list_tables(Limit=1)['LastEvaluatedTableName'])
table = db.describe_table(TableName='revarid_uvar_ivazovod_arod')['Table']
print(table['TableStatus'], [(k['AttributeName'], k['KeyType']) for k in table['KeySchema']], table['ItemCount'])
item = db.get_item(TableName='revarid_uvar_ivazovod_arod', Key={'id': {'S': '1_2'}, 'md5': {'S': 'M1_2'}})['Item']
print(item['ltn'], item['cna'])
print('Item' in db.get_item(TableName='revarid_uvar_ivazovod_arod', Key={'id': {'S': 'x'}, 'md5': {'S': 'y'}}))
for call in (lambda: db.describe_table(TableName='nothing'), lambda: sqs.get_queue_url(QueueName='nothing'),
             lambda: db.get_item(TableName='revarid_uvar_ivazovod_arod', Key={'id': {'S': 'x'}})):
    try:
        call()
    except ClientError as e:
        print(e.response['Error']['Code'])
url = sqs.get_queue_url(QueueName='vodirov_ovav_azedodazuzuzu_dede')['QueueUrl']
print(url == endpoint + '/000000000000/vodirov_ovav_azedodazuzuzu_dede')
print(sqs.send_message(QueueUrl=url, MessageBody='from botocore')['MD5OfMessageBody'])
)PY",
                                                   {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                    credenciais.sessionToken});
    // An exception the script does not catch ends it with a non-zero code; stopping here shows
    // that output instead of a long mismatch.
    ASSERT_EQ(resultado.exitCode, 0) << resultado.output;
    // One line for each print, in order. The three error names come from the loop, which prints
    // nothing for a call that succeeds, so an unexpected success shows up as a missing line.
    EXPECT_EQ(resultado.output,
              "['ravivev_uzuru_zuri', 'revarid_uvar_ivazovod_arod']\n"
              "ravivev_uzuru_zuri\n"
              "ACTIVE [('id', 'HASH'), ('md5', 'RANGE')] 1\n"
              "{'N': '4.5'} {'S': 'Zoë'}\n"
              "False\n"
              "AccessDeniedException\n"
              "AWS.SimpleQueueService.NonExistentQueue\n"
              "ValidationException\n"
              "True\n"
              "08f5d0eb8114bc30714931be0eaccc58\n");
    const auto fila = platform::parseJson(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}));
    // Both the parse and the count must hold before the next line may index the array.
    ASSERT_TRUE(fila && fila->size() == 1) << cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"});
    EXPECT_EQ((*fila)[0]["Body"], "from botocore");
}

// Four requests that must fail, each giving exactly one line: the error, or "answered" if it went
// through, which then fails the check on that line.
TEST(StandardTools, WhatIsNotAnsweredIsRefusedSayingWhatIs) {
    testsupport::CloudProcess cloud{{"--no-push-relay"}};
    ASSERT_TRUE(cloud.running());
    const auto credenciais = cloudtest::issueCredentials(cloud);
    // The signature covers the body and the signed headers, so the hand-built request is sent with
    // the same bytes and the headers add_auth filled in. urlopen raises on a 400 answer, so its
    // body and headers are read from the exception.
    const auto resultado = cloudtest::debianPython(R"PY(
import json, sys, urllib.error, urllib.request, botocore.session
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
from botocore.exceptions import ClientError
endpoint, access, secret, token = sys.argv[1:5]
options = dict(region_name='us-east-1', endpoint_url=endpoint, aws_access_key_id=access,
               aws_secret_access_key=secret, aws_session_token=token)
session = botocore.session.get_session()
db = session.create_client('dynamodb', **options)
sqs = session.create_client('sqs', **options)
for call in (lambda: db.put_item(TableName='revarid_uvar_ivazovod_arod', Item={'id': {'S': 'x'}, 'md5': {'S': 'y'}}),
             lambda: db.scan(TableName='ravivev_uzuru_zuri'), lambda: sqs.create_queue(QueueName='q')):
    try:
        call()
        print('answered')
    except ClientError as e:
        print(e.response['Error']['Code'], '|', e.response['Error']['Message'])
# A queue call in the JSON protocol, as botocore sends it from 1.32 on, signed for "sqs".
body = json.dumps({'QueueUrl': endpoint + '/000000000000/vodirov_ovav_azedodazuzuzu_dede', 'MessageBody': 'x'}).encode()
request = AWSRequest(method='POST', url=endpoint + '/', data=body,
                     headers={'Content-Type': 'application/x-amz-json-1.0', 'X-Amz-Target': 'AmazonSQS.SendMessage'})
SigV4Auth(Credentials(access, secret, token), 'sqs', 'us-east-1').add_auth(request)
try:
    urllib.request.urlopen(urllib.request.Request(request.url, data=body, headers=dict(request.headers), method='POST'))
    print('answered')
except urllib.error.HTTPError as e:
    answer = json.loads(e.read())
    print(e.code, answer['__type'], e.headers.get('x-amzn-query-error'), '|', answer['message'])
)PY",
                                                   {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                    credenciais.sessionToken});
    ASSERT_EQ(resultado.exitCode, 0) << resultado.output;
    std::vector<std::string> linhas;
    // Keeps only lines ended by a newline: "a\nb\n" gives "a" and "b", then the search from 4
    // finds nothing and the loop ends.
    for (size_t at = 0, fim; (fim = resultado.output.find('\n', at)) != std::string::npos; at = fim + 1)
        linhas.push_back(resultado.output.substr(at, fim - at));
    // Guards the indexing below; a message with a line break in it would also change the count.
    ASSERT_EQ(linhas.size(), 4u) << resultado.output;
    EXPECT_TRUE(linhas[0].starts_with("UnknownOperationException | ")) << linhas[0];
    // Only these parts of the message are fixed, so the wording around them may change.
    for (const char* dito : {"2011-12-05", "2012-08-10", "DynamoDB_20120810.GetItem, DescribeTable and ListTables"})
        EXPECT_NE(linhas[0].find(dito), std::string::npos) << linhas[0];
    EXPECT_EQ(linhas[1], "AccessDeniedException | A device's credentials are not authorized to perform: dynamodb:Scan "
                         "on resource: arn:aws:dynamodb:us-east-1:000000000000:table/ravivev_uzuru_zuri");
    EXPECT_EQ(linhas[2], "InvalidAction | The action CreateQueue is not valid for this endpoint.");
    // The status, the body's __type and the x-amzn-query-error header, joined by the spaces print
    // puts between them.
    EXPECT_TRUE(linhas[3].starts_with("400 com.amazonaws.sqs#UnsupportedOperation "
                                      "AWS.SimpleQueueService.UnsupportedOperation;Sender | "))
        << linhas[3];
    EXPECT_NE(linhas[3].find("query protocol of version 2012-11-05"), std::string::npos) << linhas[3];
    // The queue starts empty in this new process, so an empty list shows that the refused call
    // left no message behind.
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n") << "nothing was sent";
}

}  // namespace
