/*
 * Builds raw SIP datagrams that a test peer sends to the program on loopback. The kind picks one
 * of: OPTIONS, a 200 answer to a REGISTER, an INVITE or in-dialog re-INVITE with a one-line PCMU
 * offer, or a CANCEL for any other kind. n goes into the branch, tags and Call-ID, so messages
 * with the same n belong to one call.
 */
#include "sip_peer.h"

std::string SipMessage(const char* kind, int programPort, int peerPort, int n) {
    const std::string target = "127.0.0.1:" + std::to_string(programPort);
    const std::string via = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peerPort) +
                            ";rport;branch=z9hG4bKflood" + std::to_string(n) + "\r\n";
    const std::string ids = "From: <sip:9000@" + target + ">;tag=f" + std::to_string(n) +
                            "\r\nCall-ID: flood-" + std::to_string(n) + "@127.0.0.1\r\nMax-Forwards: 70\r\n";
    const std::string kindText = kind;
    if (kindText == "OPTIONS")
        return "OPTIONS sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target +
               ">\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    // The answer's Via names the program's port, as a response to the program's own REGISTER
    // would.
    if (kindText == "REGISTER answer")
        return "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(programPort) +
               ";rport;branch=z9hG4bKnone" + std::to_string(n) + "\r\n" + ids + "To: <sip:801@" + target +
               ">;tag=r" + std::to_string(n) + "\r\nCSeq: 1 REGISTER\r\nContact: <sip:801@" + target +
               ">;expires=300\r\nContent-Length: 0\r\n\r\n";
    if (kindText == "re-INVITE" || kindText == "INVITE") {
        // Content-Length below is this SDP's byte count.
        const std::string sdp = "v=0\r\no=x 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
        // A re-INVITE carries the To tag and CSeq 2 of an existing dialog; a first INVITE has
        // neither.
        const bool inDialog = kindText == "re-INVITE";
        return "INVITE sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target + ">" +
               (inDialog ? ";tag=t" + std::to_string(n) : std::string()) +
               "\r\nCSeq: " + (inDialog ? "2" : "1") +
               " INVITE\r\nContact: <sip:9000@127.0.0.1:" + std::to_string(peerPort) +
               ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
               "\r\n\r\n" + sdp;
    }
    // CANCEL (of the INVITE with the same n, or of a call the program never saw).
    return "CANCEL sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target +
           ">\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n";
}
