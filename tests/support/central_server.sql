-- The clinic's central servers as the workstation sees them, for tests: the
-- replication set's atlas database and the database of company 42 (node
-- table, reload-request table; the company database also holds the users),
-- and the update server's metadata database. "\connect <name>" switches the
-- database the following statements run in.

\connect postgres
CREATE DATABASE "Corvessa atlas";
CREATE DATABASE "Orvanta_42 DB";
CREATE DATABASE "Corvessa Metadata DB";

\connect Corvessa atlas
CREATE TABLE sym_node (
  node_id varchar(50) NOT NULL PRIMARY KEY,
  node_group_id varchar(50),
  external_id varchar(255),
  sync_enabled smallint DEFAULT 0);
CREATE TABLE sym_table_reload_request (
  target_node_id varchar(50) NOT NULL,
  source_node_id varchar(50) NOT NULL,
  trigger_id varchar(128) NOT NULL,
  router_id varchar(50) NOT NULL,
  create_time timestamp NOT NULL,
  last_update_time timestamp NOT NULL,
  PRIMARY KEY (target_node_id, source_node_id, trigger_id, router_id, create_time));
INSERT INTO sym_node (node_id) VALUES ('atlas_000'), ('atlas_007'), ('atlas_1234');

\connect Orvanta_42 DB
CREATE TABLE sym_node (
  node_id varchar(50) NOT NULL PRIMARY KEY,
  node_group_id varchar(50),
  external_id varchar(255),
  sync_enabled smallint DEFAULT 0);
CREATE TABLE sym_table_reload_request (
  target_node_id varchar(50) NOT NULL,
  source_node_id varchar(50) NOT NULL,
  trigger_id varchar(128) NOT NULL,
  router_id varchar(50) NOT NULL,
  create_time timestamp NOT NULL,
  last_update_time timestamp NOT NULL,
  PRIMARY KEY (target_node_id, source_node_id, trigger_id, router_id, create_time));
INSERT INTO sym_node (node_id) VALUES ('orvanta_42_000'), ('orvanta_007');
CREATE TYPE user_role AS ENUM ('administrator', 'head doctor', 'doctor');
CREATE TYPE specialist_class AS ENUM ('ophthalmologist', 'gynecologist', 'dermatologist');
CREATE TABLE doctors (
  id integer NOT NULL,
  src smallint NOT NULL,
  name text NOT NULL,
  surname text NOT NULL,
  second_name text,
  profession specialist_class NOT NULL,
  institution text NOT NULL,
  contact text,
  password text NOT NULL,
  login text NOT NULL,
  role user_role NOT NULL DEFAULT 'doctor',
  id_master integer NOT NULL DEFAULT 0,
  src_master smallint NOT NULL DEFAULT 0,
  CONSTRAINT doctors_pkey PRIMARY KEY (id, src),
  CONSTRAINT login_unique UNIQUE (login));

\connect Corvessa Metadata DB
CREATE TABLE updates (
  version_num integer,
  version_name text);
