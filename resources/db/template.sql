PRAGMA page_size = 1024;
PRAGMA encoding = 'UTF-8';
CREATE TABLE account (is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, reg_user TEXT, reg_srv TEXT);
CREATE TABLE history (answered NUMERIC, id INTEGER PRIMARY KEY, length TEXT, number TEXT, time TEXT, type NUMERIC);
CREATE TABLE system (rcd_path TEXT, first_run , local_rtp_port_start TEXT, local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC);
CREATE TABLE addr (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, type NUMERIC);
INSERT INTO system (rcd_path, first_run, local_rtp_port_start, local_sip_port, log_level, microphone_dev, rtp_red, snd_rx_level, snd_tx_level, speaker_dev) VALUES ('', '0', '20000', '8060', 0, '', 1, 30, 30, '');
