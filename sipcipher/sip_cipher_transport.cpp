/*
 * Implements a UDP SIP transport that pjsip uses as its own, with the cipher added on both paths.
 * CreateCipherUdpTransport binds the socket. Attach builds the transport, registers it with the
 * ioqueue and the transport manager, and StartReading posts the first receive. OnReadComplete then
 * passes each datagram through SipCipherOpenDatagram and posts the next read, while SendMsg seals
 * printed messages with SipCipherSealMessage. Teardown goes through the group lock: Destroy closes
 * the socket and drops its reference, and OnGroupLockDestroyed releases the pools and locks when
 * the last holder lets go.
 */
#include "sip_cipher.h"

#include "crash_stack.h"
#include "sip_cipher_datagram.h"
#include "sip_crypto_log.h"
#include "sip_crypto_packet.h"
#include "sip_crypto_table.h"

#include <atomic>
#include <cstring>
#include <new>

// The program's UDP SIP transport. It stands where pjsip's own UDP transport
// would: a datagram transport whose key has a zero remote address is the one
// the transport manager picks for every UDP destination. What it adds is the
// cipher: printed messages leave enciphered, marked datagrams are deciphered
// before the transport manager parses them.

namespace {

// Read by SipCipherInit relative to the current directory.
constexpr const char* kConfigFile = "./tebrix_crypto.conf";
// Size of the transport's info text; snprintf truncates anything longer.
constexpr int kInfoLen = 80;

// Lives in the transport's own pool. Attach zero-fills it and constructs it in place, so every
// field starts at zero.
struct CipherUdpTransport {
    pjsip_transport base; // first, so the transport manager's pointer is ours
    pj_sock_t sock;
    pj_ioqueue_key_t* key;
    pj_grp_lock_t* grp_lock;
    // The receive record currently posted to the ioqueue. It is replaced after each datagram, and
    // its pool is released at teardown.
    pjsip_rx_data* rdata;
    std::atomic<bool> closing; // set by Destroy, read by the ioqueue's receive callback
};

// Valid only because base is the first member and pjsip hands back the pointer it was registered
// with.
CipherUdpTransport* FromBase(pjsip_transport* tp) {
    return reinterpret_cast<CipherUdpTransport*>(tp);
}

// A fresh receive record over the (just reset) receive pool.
pjsip_rx_data* NewRxData(CipherUdpTransport* tp, pj_pool_t* pool) {
    // The record lives in the pool it describes, so resetting that pool discards the previous
    // record at once.
    auto* rdata = PJ_POOL_ZALLOC_T(pool, pjsip_rx_data);
    rdata->tp_info.pool = pool;
    rdata->tp_info.transport = &tp->base;
    rdata->tp_info.op_key.rdata = rdata;
    // op_key.rdata lets OnReadComplete find the record again from the op key the ioqueue hands
    // back.
    pj_ioqueue_op_key_init(&rdata->tp_info.op_key.op_key, sizeof(pj_ioqueue_op_key_t));
    tp->rdata = rdata;
    return rdata;
}

void DeliverDatagram(pjsip_rx_data* rdata, pj_ssize_t bytes_read) {
    char* packet = rdata->pkt_info.packet;
    const int received = static_cast<int>(bytes_read);
    packet[received] = '\0'; // the record's 'zero' field leaves room for it
    // A result of 0 or -1 drops the datagram without a word; the receive loop still posts the next
    // read.
    const int len = SipCipherOpenDatagram(packet, received);
    if (len <= 0)
        return;
    // The parser gets the length returned by the deciphering step, not the number of bytes
    // received.
    rdata->pkt_info.len = len;
    rdata->pkt_info.zero = 0;
    pj_gettimeofday(&rdata->pkt_info.timestamp);
    // The printable source name and port are derived from the address that recvfrom stored.
    pj_sockaddr_print(&rdata->pkt_info.src_addr, rdata->pkt_info.src_name, sizeof rdata->pkt_info.src_name,
                      0);
    rdata->pkt_info.src_port = pj_sockaddr_get_port(&rdata->pkt_info.src_addr);
    pjsip_tpmgr_receive_packet(rdata->tp_info.transport->tpmgr, rdata);
}

// Called by the ioqueue when a posted read finishes. It then keeps reading with immediate
// completion allowed, so datagrams already waiting are handled without returning to the poll loop.
void OnReadComplete(pj_ioqueue_key_t* key, pj_ioqueue_op_key_t* op_key, pj_ssize_t bytes_read) {
    ProvideCrashStack(); // the SIP worker
    // Datagrams that arrive together are handled in one go, up to a bound, so
    // that other sockets of the ioqueue get their turn.
    constexpr int kMaxImmediate = 50;
    // The record is found through the op key rather than tp->rdata, since the op key is what
    // identifies the read that just completed.
    pjsip_rx_data* rdata = reinterpret_cast<pjsip_rx_data_op_key*>(op_key)->rdata;
    CipherUdpTransport* tp = FromBase(rdata->tp_info.transport);

    for (int i = 0;; ++i) {
        // Stops without posting another read once Destroy has begun, or when the ioqueue reports
        // the socket stopped; after a failed read, -bytes_read carries the error status.
        if (tp->closing || -bytes_read == PJ_ESOCKETSTOP)
            return;
        if (bytes_read > 0)
            DeliverDatagram(rdata, bytes_read);

        pj_pool_t* pool = rdata->tp_info.pool;
        // Resetting discards the delivered record and everything allocated from the pool while it
        // was parsed.
        pj_pool_reset(pool);
        rdata = NewRxData(tp, pool);

        // In: the buffer size. Out: the bytes received when recvfrom completes at once.
        bytes_read = sizeof rdata->pkt_info.packet;
        rdata->pkt_info.src_addr_len = sizeof rdata->pkt_info.src_addr;
        const pj_status_t status =
            pj_ioqueue_recvfrom(key, &rdata->tp_info.op_key.op_key, rdata->pkt_info.packet, &bytes_read,
                                i >= kMaxImmediate ? PJ_IOQUEUE_ALWAYS_ASYNC : 0, &rdata->pkt_info.src_addr,
                                &rdata->pkt_info.src_addr_len);
        // Pending means the ioqueue will call back when data arrives; cancelled means the key is
        // being unregistered.
        if (status == PJ_EPENDING || status == PJ_ECANCELLED)
            return;
        if (status != PJ_SUCCESS) {
            // An error on a forced asynchronous read leaves no read outstanding, so reception ends
            // here.
            if (i >= kMaxImmediate) {
                PJ_PERROR(1, (tp->base.obj_name, status, "UDP receive stopped"));
                return;
            }
            // Would-block, in-progress and connection-reset are routine on a UDP socket and are
            // not logged.
            if (status != PJ_STATUS_FROM_OS(OSERR_EWOULDBLOCK) &&
                status != PJ_STATUS_FROM_OS(OSERR_EINPROGRESS) &&
                status != PJ_STATUS_FROM_OS(OSERR_ECONNRESET))
                PJ_PERROR(2, (tp->base.obj_name, status, "UDP receive"));
            // Zero makes the next round deliver nothing and only post another read.
            bytes_read = 0;
        }
    }
}

// Clears the op key's tdata so the same message can be sent again, then reports the result to the
// callback that SendMsg stored.
void OnWriteComplete(pj_ioqueue_key_t* key, pj_ioqueue_op_key_t* op_key, pj_ssize_t bytes_sent) {
    auto* tp = static_cast<CipherUdpTransport*>(pj_ioqueue_get_user_data(key));
    auto* tx_key = reinterpret_cast<pjsip_tx_data_op_key*>(op_key);
    tx_key->tdata = nullptr;
    if (tx_key->callback)
        tx_key->callback(&tp->base, tx_key->token, bytes_sent);
}

pj_status_t SendMsg(pjsip_transport* transport, pjsip_tx_data* tdata, const pj_sockaddr_t* rem_addr,
                    int addr_len, void* token, pjsip_transport_callback callback) {
    ProvideCrashStack();
    CipherUdpTransport* tp = FromBase(transport);
    // A second send of a message whose earlier send is still pending is refused, because its op
    // key is in use.
    PJ_ASSERT_RETURN(tdata, PJ_EINVAL);
    PJ_ASSERT_RETURN(tdata->op_key.tdata == nullptr, PJSIP_EPENDINGTX);

    const char* data = tdata->buf.start;
    pj_ssize_t size = tdata->buf.cur - tdata->buf.start;
    // Printed messages leave enciphered; raw sends (the CR LF keep-alive) have
    // no message and leave as given. tdata->buf stays plain, so every
    // retransmission is enciphered afresh into the same bytes.
    if (tdata->msg) {
        // The datagram needs the message, the cipher header and a NUL. A 1,900-byte message
        // therefore needs 1,900 + kSipCryptoHeaderLen + 1 bytes, which must not exceed
        // PJSIP_MAX_PKT_LEN (2000).
        if (size + kSipCryptoHeaderLen + 1 > PJSIP_MAX_PKT_LEN)
            return PJSIP_EMSGTOOLONG;
        const int room = static_cast<int>(size) + kSipCryptoHeaderLen + 1;
        // Lives in the message's pool: a pending send still reads it later.
        char* datagram = static_cast<char*>(pj_pool_alloc(tdata->pool, static_cast<pj_size_t>(room)));
        const int sealed = SipCipherSealMessage(data, static_cast<int>(size), datagram, room);
        // The PBX expects every message ciphered: one that cannot be is not
        // sent at all rather than sent plain.
        if (sealed <= 0) {
            PJ_LOG(1, (SIP_CRYPTO_SENDER, "message of %d bytes not sent: it could not be enciphered",
                       static_cast<int>(size)));
            return PJ_EINVALIDOP;
        }
        data = datagram;
        size = sealed;
    }

    // Set before sending so OnWriteComplete can finish a pending send. It is cleared right after
    // unless the send is pending, so the next send of this message is not refused.
    tdata->op_key.tdata = tdata;
    tdata->op_key.token = token;
    tdata->op_key.callback = callback;
    const pj_status_t status = pj_ioqueue_sendto(
        tp->key, reinterpret_cast<pj_ioqueue_op_key_t*>(&tdata->op_key), data, &size, 0, rem_addr, addr_len);
    if (status != PJ_EPENDING)
        tdata->op_key.tdata = nullptr;
    return status;
}

// Runs when the last holder of the group lock lets go.
void OnGroupLockDestroyed(void* arg) {
    auto* tp = static_cast<CipherUdpTransport*>(arg);
    // The transport's own pool is released last, because tp itself lives in it; nothing may touch
    // tp after that call.
    if (tp->rdata)
        pj_pool_release(tp->rdata->tp_info.pool);
    if (tp->base.ref_cnt)
        pj_atomic_destroy(tp->base.ref_cnt);
    if (tp->base.lock)
        pj_lock_destroy(tp->base.lock);
    pjsip_endpt_release_pool(tp->base.endpt, tp->base.pool);
}

// Reached from the transport manager or from a failed Attach. closing is set first, so a receive
// callback already running stops without posting another read.
pj_status_t Destroy(pjsip_transport* transport) {
    CipherUdpTransport* tp = FromBase(transport);
    tp->closing = true;
    if (tp->key) {
        pj_ioqueue_unregister(tp->key); // closes the socket
        tp->key = nullptr;
        tp->sock = PJ_INVALID_SOCKET;
    } else if (tp->sock != PJ_INVALID_SOCKET) {
        // Before ioqueue registration the socket belongs to the transport alone and is closed
        // directly.
        pj_sock_close(tp->sock);
        tp->sock = PJ_INVALID_SOCKET;
    }
    // The transport holds a reference of its own from creation; drop it if
    // the owner has not.
    if (tp->base.ref_cnt && pj_atomic_get(tp->base.ref_cnt) > 0)
        pjsip_transport_dec_ref(&tp->base);
    // With a group lock, the final release waits in OnGroupLockDestroyed until the ioqueue key has
    // also let go. Without one, because Attach failed before creating it, the release runs at
    // once.
    if (tp->grp_lock) {
        pj_grp_lock_t* grp_lock = tp->grp_lock;
        tp->grp_lock = nullptr;
        pj_grp_lock_dec_ref(grp_lock);
    } else {
        OnGroupLockDestroyed(tp);
    }
    return PJ_SUCCESS;
}

// Drops one transport reference, so once no other holder remains the transport manager can destroy
// the transport.
pj_status_t Shutdown(pjsip_transport* transport) {
    return pjsip_transport_dec_ref(transport);
}

// IPv4 only. An empty bound_addr means all interfaces, and port 0 lets the system choose; the
// published port is read back from the socket later.
pj_status_t BindSocket(const pjsua_transport_config* cfg, pj_sock_t* p_sock) {
    pj_sockaddr_in addr;
    pj_status_t status = pj_sockaddr_in_init(&addr, cfg->bound_addr.slen ? &cfg->bound_addr : nullptr,
                                             static_cast<pj_uint16_t>(cfg->port));
    if (status != PJ_SUCCESS)
        return status;
    pj_sock_t sock = PJ_INVALID_SOCKET;
    // CLOEXEC keeps the socket out of child processes.
    status = pj_sock_socket(pj_AF_INET(), pj_SOCK_DGRAM() | pj_SOCK_CLOEXEC(), 0, &sock);
    if (status != PJ_SUCCESS)
        return status;
    // The QoS result is not checked; the socket is used either way.
    pj_sock_apply_qos2(sock, cfg->qos_type, &cfg->qos_params, 2, "sipcipher", "SIP UDP transport");
    status = pj_sock_bind(sock, &addr, sizeof addr);
    if (status != PJ_SUCCESS) {
        pj_sock_close(sock);
        return status;
    }
    *p_sock = sock;
    return PJ_SUCCESS;
}

// The address put in Via and Contact: the configured public address, else
// the bound one, else this host's address when bound to all interfaces.
pj_status_t SetPublishedName(CipherUdpTransport* tp, const pjsua_transport_config* cfg) {
    char host[PJ_INET6_ADDRSTRLEN] = {};
    const pj_sockaddr_in& local = tp->base.local_addr.ipv4;
    // The public address is copied as given, with no lookup.
    if (cfg->public_addr.slen) {
        pj_strdup_with_null(tp->base.pool, &tp->base.local_name.host, &cfg->public_addr);
    } else {
        // When bound to all interfaces, this host's default address is published; if none can be
        // found, the transport is not created.
        if (local.sin_addr.s_addr == PJ_INADDR_ANY) {
            pj_sockaddr host_ip;
            pj_status_t status = pj_gethostip(pj_AF_INET(), &host_ip);
            if (status != PJ_SUCCESS)
                return status;
            pj_inet_ntop(pj_AF_INET(), &host_ip.ipv4.sin_addr, host, sizeof host);
        } else {
            pj_inet_ntop(pj_AF_INET(), &local.sin_addr, host, sizeof host);
        }
        pj_str_t host_str = pj_str(host);
        pj_strdup_with_null(tp->base.pool, &tp->base.local_name.host, &host_str);
    }
    // The port always comes from the bound socket, even when a public address is set.
    tp->base.local_name.port = pj_ntohs(local.sin_port);

    char bound[PJ_INET6_ADDRSTRLEN + 10];
    // Flags 3 print the address with its port and put an IPv6 address in brackets.
    pj_sockaddr_print(&tp->base.local_addr, bound, sizeof bound, 3);
    tp->base.info = static_cast<char*>(pj_pool_alloc(tp->base.pool, kInfoLen));
    pj_ansi_snprintf(tp->base.info, kInfoLen, "udp %s [published as %.*s:%d]", bound,
                     static_cast<int>(tp->base.local_name.host.slen), tp->base.local_name.host.ptr,
                     tp->base.local_name.port);
    return PJ_SUCCESS;
}

// Posts the first read with ALWAYS_ASYNC, so success shows as PJ_EPENDING and any other status is
// a failure. The pool is reached through tp->rdata and released in OnGroupLockDestroyed.
pj_status_t StartReading(CipherUdpTransport* tp) {
    pj_pool_t* pool =
        pjsip_endpt_create_pool(tp->base.endpt, "rtd%p", PJSIP_POOL_RDATA_LEN, PJSIP_POOL_RDATA_INC);
    if (!pool)
        return PJ_ENOMEM;
    pjsip_rx_data* rdata = NewRxData(tp, pool);
    pj_ssize_t size = sizeof rdata->pkt_info.packet;
    rdata->pkt_info.src_addr_len = sizeof rdata->pkt_info.src_addr;
    const pj_status_t status = pj_ioqueue_recvfrom(tp->key, &rdata->tp_info.op_key.op_key,
                                                   rdata->pkt_info.packet, &size, PJ_IOQUEUE_ALWAYS_ASYNC,
                                                   &rdata->pkt_info.src_addr, &rdata->pkt_info.src_addr_len);
    return status == PJ_EPENDING ? PJ_SUCCESS : status;
}

// Takes ownership of sock: every failure path closes it, either directly or through Destroy.
pj_status_t Attach(pjsip_endpoint* endpt, pj_sock_t sock, const pjsua_transport_config* cfg,
                   pjsip_transport** p_transport) {
    pj_pool_t* pool =
        pjsip_endpt_create_pool(endpt, "cudp%p", PJSIP_POOL_LEN_TRANSPORT, PJSIP_POOL_INC_TRANSPORT);
    if (!pool) {
        pj_sock_close(sock);
        return PJ_ENOMEM;
    }
    // Placement new over zeroed pool memory, so the atomic member is properly constructed.
    auto* tp = new (pj_pool_zalloc(pool, sizeof(CipherUdpTransport))) CipherUdpTransport{};
    tp->sock = sock;
    tp->base.pool = pool;
    tp->base.endpt = endpt;
    pj_memcpy(tp->base.obj_name, pool->obj_name, PJ_MAX_OBJ_NAME);
    tp->base.type_name = const_cast<char*>("UDP");
    tp->base.key.type = PJSIP_TRANSPORT_UDP;
    // Only the family is set; the remote address stays all zero.
    tp->base.key.rem_addr.addr.sa_family = static_cast<pj_uint16_t>(pj_AF_INET());
    tp->base.flag = pjsip_transport_get_flag_from_type(PJSIP_TRANSPORT_UDP);
    tp->base.remote_name.host = pj_str(const_cast<char*>("0.0.0.0"));
    tp->base.dir = PJSIP_TP_DIR_NONE;
    tp->base.send_msg = &SendMsg;
    tp->base.do_shutdown = &Shutdown;
    tp->base.destroy = &Destroy;

    pj_status_t status = pj_atomic_create(pool, 0, &tp->base.ref_cnt);
    if (status == PJ_SUCCESS)
        status = pj_lock_create_recursive_mutex(pool, pool->obj_name, &tp->base.lock);
    if (status == PJ_SUCCESS) {
        tp->base.addr_len = sizeof tp->base.local_addr;
        status = pj_sock_getsockname(sock, &tp->base.local_addr, &tp->base.addr_len);
    }
    if (status == PJ_SUCCESS)
        status = SetPublishedName(tp, cfg);
    if (status == PJ_SUCCESS)
        status = pj_grp_lock_create(pool, nullptr, &tp->grp_lock);
    if (status == PJ_SUCCESS) {
        // The transport's own reference on the group lock, which Destroy drops; the ioqueue key
        // takes another when it is registered with this lock.
        pj_grp_lock_add_ref(tp->grp_lock);
        pj_grp_lock_add_handler(tp->grp_lock, pool, tp, &OnGroupLockDestroyed);
        tp->base.grp_lock = tp->grp_lock;
        pj_ioqueue_callback callbacks = {};
        callbacks.on_read_complete = &OnReadComplete;
        callbacks.on_write_complete = &OnWriteComplete;
        status = pj_ioqueue_register_sock2(pool, pjsip_endpt_get_ioqueue(endpt), sock, tp->grp_lock, tp,
                                           &callbacks, &tp->key);
    }
    // Destroy checks each member before releasing it, so it handles a transport that was only
    // partly built.
    if (status != PJ_SUCCESS) {
        Destroy(&tp->base);
        return status;
    }

    tp->base.tpmgr = pjsip_endpt_get_tpmgr(endpt);
    status = pjsip_transport_register(tp->base.tpmgr, &tp->base);
    if (status != PJ_SUCCESS) {
        Destroy(&tp->base);
        return status;
    }
    // Permanent: the transport manager must not drop it when idle.
    pjsip_transport_add_ref(&tp->base);

    status = StartReading(tp);
    if (status != PJ_SUCCESS) {
        // Once registered, the transport is owned by the transport manager, so it is destroyed
        // through pjsip rather than by calling Destroy.
        pjsip_transport_destroy(&tp->base);
        return status;
    }
    PJ_LOG(4, (tp->base.obj_name, "SIP cipher UDP transport started, published address is %.*s:%d",
               static_cast<int>(tp->base.local_name.host.slen), tp->base.local_name.host.ptr,
               tp->base.local_name.port));
    *p_transport = &tp->base;
    return PJ_SUCCESS;
}

} // namespace

// The init result is only logged; a failure does not stop the stack from coming up.
void SipCipherInit() {
    const int result = sip_crypto_init(kConfigFile);
    pjsua_perror("pjsua_core.c", "init korvel crypto return", result);
}

pj_status_t CreateCipherUdpTransport(const pjsua_transport_config* cfg, pjsua_transport_id* p_id) {
    PJ_ASSERT_RETURN(cfg, PJ_EINVAL);
    pjsip_endpoint* endpt = pjsua_get_pjsip_endpt();
    PJ_ASSERT_RETURN(endpt, PJ_EINVALIDOP);

    pj_sock_t sock = PJ_INVALID_SOCKET;
    pj_status_t status = BindSocket(cfg, &sock);
    if (status != PJ_SUCCESS)
        return status;
    pjsip_transport* transport = nullptr;
    status = Attach(endpt, sock, cfg, &transport);
    if (status != PJ_SUCCESS)
        return status;
    status = pjsua_transport_register(transport, p_id);
    // If pjsua refuses the transport, it is shut down so the transport manager can release it.
    if (status != PJ_SUCCESS)
        pjsip_transport_shutdown(transport);
    return status;
}
