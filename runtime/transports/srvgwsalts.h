// The server gateway's salts, shared by every connection of the process:
// one cycle through all 65,536 and the rate at which they are issued.
#pragma once

#include <string>

class MsgBase;

// The next salt of the cycle as 4 upper-case hexadecimal digits.
std::string nextServerGatewaySalt();
// The salt served a login: it is not issued again until every salt has
// served one. The login that uses up the set frees the whole set again in
// a new order drawn at random; then note gets a line saying so (also
// logged) and the answer is true.
bool spendServerGatewaySalt(const std::string& salt, std::string& note);

// The server gateway's log object, one for the process: connections are
// named in the text, not by an object of their own.
MsgBase& serverGatewayLog();
