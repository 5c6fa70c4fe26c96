// The server gateway's salts, shared by every connection of the process:
// one cycle through all 65,536 and the rate at which they are issued.
#pragma once

#include <string>

class MsgBase;

// The next salt of the cycle as 4 upper-case hexadecimal digits; empty
// when every salt has served a login.
std::string nextServerGatewaySalt();
// The salt served a login: it is never issued again.
void spendServerGatewaySalt(const std::string& salt);

// The server gateway's log object, one for the process: connections are
// named in the text, not by an object of their own.
MsgBase& serverGatewayLog();
