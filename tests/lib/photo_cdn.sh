# Sourced; defines functions only. A stand-in for the photo hosts that behaves as the real image
# CDNs do: Debian's nginx, offering HTTP/2 and HTTP/1.1 in the TLS handshake, choosing each
# picture's format from the request's Accept header (AVIF to a client that names image/avif,
# WebP to one that names image/webp, else the original JPEG or PNG), with Vary: Accept and
# caching for a year. Every address is a picture: a square one where the address ends in .png
# (as the products' do), a landscape one elsewhere, the same one each time it is asked for.

# photo_cdn_formats DIR: beside each landscape-*.jpg and square-*.png of DIR, the same picture
# as WebP and as AVIF (made once).
photo_cdn_formats() {
    local picture stem
    for picture in "$1"/landscape-*.jpg "$1"/square-*.png; do
        stem="${picture%.*}"
        [ -s "$stem.webp" ] || cwebp -quiet -q 80 "$picture" -o "$stem.webp"
        [ -s "$stem.avif" ] || avifenc -s 10 "$picture" "$stem.avif" >/dev/null
    done
}

# photo_cdn_start DIR PORT CERT KEY PICTURES: serves PICTURES (photo_cdn_formats's folder) on
# 127.0.0.1:PORT with the certificate CERT and its key KEY, in the foreground of a background
# process; sets photo_cdn_pid. DIR gets its configuration, its error log and access.log, one
# line a request: protocol, status, type served, address asked for.
photo_cdn_start() {
    local dir="$1" port="$2" cert="$3" key="$4" pictures="$5" listen http2=""
    mkdir -p "$dir/temp"
    # listen's http2 became a directive of its own in nginx 1.25.1.
    if printf '%s\n' 1.25.1 "$(nginx -v 2>&1 | sed 's|.*nginx/||')" | sort -VC; then
        listen="listen 127.0.0.1:$port ssl;" http2="http2 on;"
    else
        listen="listen 127.0.0.1:$port ssl http2;"
    fi
    cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 256; }
http {
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    types { image/jpeg jpg; image/png png; image/webp webp; image/avif avif; }
    default_type application/octet-stream;
    log_format photos '\$server_protocol \$status \$sent_http_content_type \$request_uri';
    access_log $dir/access.log photos;

    map \$http_accept \$negotiated { ~image/avif avif; ~image/webp webp; default original; }
    map \$uri \$kind { ~\\.png\$ square; default landscape; }
    $(photo_cdn_split landscape "$pictures"/landscape-*.jpg)
    $(photo_cdn_split square "$pictures"/square-*.png)
    map \$kind \$picture { square square-\$square; default landscape-\$landscape; }

    server {
        $listen
        $http2
        ssl_certificate $cert;
        ssl_certificate_key $key;
        root $pictures;
        location / {
            add_header Vary Accept always;
            expires 1y;
            try_files /\$picture.\$negotiated /\$picture.jpg /\$picture.png =404;
        }
    }
}
CONF
    nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
    photo_cdn_pid=$!
    # Started once the port serves this certificate: something else may answer on the port
    # (another test run's server, where two share a network), and this nginx then ends.
    local _ ours served
    ours=$(openssl x509 -noout -fingerprint -sha256 -in "$cert")
    for _ in $(seq 100); do
        kill -0 "$photo_cdn_pid" 2>/dev/null || break
        served=$(timeout 5 openssl s_client -connect "127.0.0.1:$port" </dev/null 2>/dev/null |
            openssl x509 -noout -fingerprint -sha256 2>/dev/null || true)
        [ "$served" = "$ours" ] && return 0
        sleep 0.1
    done
    echo "the stand-in photo CDN did not start on port $port:"
    cat "$dir/error.log"
    kill "$photo_cdn_pid" 2>/dev/null || true
    photo_cdn_pid=""
    return 1
}

# photo_cdn_split KIND PICTURE...: an nginx split_clients block that gives each address one of
# the numbered pictures of KIND, by a hash of the address.
photo_cdn_split() {
    local kind="$1" count n share
    shift
    count=$#
    printf 'split_clients "${uri}" $%s {' "$kind"
    for ((n = 1; n < count; n++)); do
        share=$(awk -v c="$count" 'BEGIN { printf "%.2f", 100 / c - 0.005 }')
        printf ' %s%% %d;' "$share" "$n"
    done
    printf ' * %d; }\n' "$count"
}
